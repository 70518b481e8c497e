/*
 * Hands the command line to kit::run_main, with sidepack::run as the program.
 */
#include "common/standardoptions.h"
#include "sidepack/sidepack.h"

int main(int argc, char** argv) { return kit::run_main("sidepack", argc, argv, sidepack::run); }
