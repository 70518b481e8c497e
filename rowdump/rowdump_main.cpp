/*
 * Calls the dump engine directly with the commented variant, dropping argv[0] so position 1 names
 * the input.
 */
#include <cstddef>
#include <cstdio>
#include <span>

#include "rowdump.h"

int main(int argc, char** argv) {
    return rowdump::run(
        rowdump::commented,
        std::span<const char* const>(const_cast<const char* const*>(argv) + 1, static_cast<std::size_t>(argc - 1)),
        stdout, stderr);
}
