#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>

namespace kit {

// Prints "<name> (famikit) <version>" and a line feed on `out`.
void print_version(const char* name, std::FILE* out);

// A program's main: "--version" or "--help" as the only argument is
// answered here with exit code 0; any other command line goes to the core
// as it is, counted as the program's usage line says.
template <class Core>
int run_main(const char* name, int argc, char** argv, Core core) {
    // The cores take the arguments after the program's name.
    std::span<const char* const> args;
    if (argc > 1) args = {const_cast<const char* const*>(argv) + 1, static_cast<std::size_t>(argc - 1)};
    if (args.size() == 1 && std::strcmp(args[0], "--version") == 0) {
        print_version(name, stdout);
        return 0;
    }
    // Called with no arguments, every core prints its usage text and ends with 0.
    if (args.size() == 1 && std::strcmp(args[0], "--help") == 0) args = {};
    return core(args, stdout, stderr);
}

}  // namespace kit
