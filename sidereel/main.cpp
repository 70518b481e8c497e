#include "sidereel/sidereel.h"
#include "common/standardoptions.h"

int main(int argc, char** argv) { return kit::run_main("sidereel", argc, argv, sidereel::run); }
