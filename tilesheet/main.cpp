/*
 * Starts the program by passing its arguments and tilesheet::run to kit::run_main.
 */
#include "common/standardoptions.h"
#include "tilesheet/tilesheet.h"

int main(int argc, char** argv) { return kit::run_main("tilesheet", argc, argv, tilesheet::run); }
