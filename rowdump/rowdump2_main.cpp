#include <cstdio>

#include "arguments.h"
#include "rowdump.h"

int main(int argc, char** argv) { return rowdump::run(rowdump::labelled, kit::arguments(argc, argv), stdout, stderr); }
