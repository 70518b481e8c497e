/*
 * Passes the arguments and bytepatch::run to kit::run_main, whose result becomes the exit code.
 */
#include "bytepatch/bytepatch.h"
#include "common/standardoptions.h"

int main(int argc, char** argv) { return kit::run_main("bytepatch", argc, argv, bytepatch::run); }
