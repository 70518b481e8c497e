#include <cstring>

#include "common/standardoptions.h"
#include "seamwalk/seamwalk.h"

int main(int argc, char** argv) {
    // "--help" goes to the core, which lists the options beside the usage
    // line that a call with too few arguments gets.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        const int code = seamwalk::run({const_cast<const char* const*>(argv) + 1, 1}, stdout, stderr);
        kit::print_count_help(stdout);
        return code;
    }
    return kit::run_main("seamwalk", argc, argv, seamwalk::run);
}
