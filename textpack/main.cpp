/*
 * Hands the command line to textpack::run through the shared kit entry point.
 */
#include "common/standardoptions.h"
#include "textpack/textpack.h"

int main(int argc, char** argv) { return kit::run_main("textpack", argc, argv, textpack::run); }
