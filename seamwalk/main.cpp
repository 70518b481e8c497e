#include "common/standardoptions.h"
#include "seamwalk/seamwalk.h"

int main(int argc, char** argv) { return kit::run_main("seamwalk", argc, argv, seamwalk::run); }
