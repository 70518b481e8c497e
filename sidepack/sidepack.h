#pragma once

// Takes a disk image apart into its files and a manifest that keeps every
// other byte, and builds the image again from them, byte for byte.

#include <cstdio>
#include <span>

namespace sidepack {

// The whole program over its arguments (those after the program's name) and
// its console; gives the exit code.
int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace sidepack
