#include <cstdio>

#include "arguments.h"
#include "sidereel.h"

int main(int argc, char** argv) { return sidereel::run(kit::arguments(argc, argv), stdout, stderr); }
