#include "seamwalk/seamwalk.h"
#include "common/standardoptions.h"

int main(int argc, char** argv) { return kit::run_main("seamwalk", argc, argv, seamwalk::run); }
