#include <cstdio>

#include "arguments.h"
#include "seamwalk.h"

int main(int argc, char** argv) { return seamwalk::run(kit::arguments(argc, argv), stdout, stderr); }
