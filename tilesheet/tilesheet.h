#pragma once

// Tile graphics to an indexed PNG and back, byte for byte, and a screen
// drawn from its nametable.

#include <cstdio>
#include <span>

namespace tilesheet {

// The whole program over its arguments (those after the program's name) and
// its console; gives the exit code.
int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace tilesheet
