#pragma once

// IPS and BPS patches made, applied and shown, for both forms of an FDS
// image or iNES ROM.

#include <cstdio>
#include <span>

namespace bytepatch {

// The whole program over its arguments (those after the program's name) and
// its console; gives the exit code.
int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace bytepatch
