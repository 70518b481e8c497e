#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <span>

namespace kit {

// Prints "<name> (famikit) <version>" and a line feed on `out`.
void print_version(const char* name, std::FILE* out);

// The arguments after the program's name, as the cores take them. On
// Windows, given the process's own `argv`, they are read again from the
// wide command line and made UTF-8, with wildcards expanded as for `argv`:
// `argv` itself holds them in the ANSI code page, where a Japanese name is
// lost. Elsewhere, and for any other array, they are its bytes as given.
std::span<const char* const> command_arguments(int argc, char** argv);

// What "--help" adds to the usage of a program that needs more than one
// argument: how a short call ends.
void print_count_help(std::FILE* out);

// A program's main: "--version" or "--help" as the only argument is
// answered here with exit code 0 (the help followed by the count help
// where `count_help` says so); any other command line goes to the core as
// it is, counted as the program's usage line says.
template <class Core>
int run_main(const char* name, int argc, char** argv, Core core, bool count_help = false) {
    std::span<const char* const> args = command_arguments(argc, argv);
    if (args.size() == 1 && std::strcmp(args[0], "--version") == 0) {
        print_version(name, stdout);
        return 0;
    }
    // Called with no arguments, every core prints its usage text and ends with 0.
    if (args.size() == 1 && std::strcmp(args[0], "--help") == 0) {
        const int code = core({}, stdout, stderr);
        if (count_help) print_count_help(stdout);
        return code;
    }
    return core(args, stdout, stderr);
}

}  // namespace kit
