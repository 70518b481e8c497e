/*
 * Hands the command line to the kit's run_main, with sidereel::run as the program.
 */
#include "common/standardoptions.h"
#include "sidereel/sidereel.h"

int main(int argc, char** argv) { return kit::run_main("sidereel", argc, argv, sidereel::run); }
