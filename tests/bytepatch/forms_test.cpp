#include "tests/bytepatch/bytepatch_rows.h"
