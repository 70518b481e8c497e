#pragma once

// A game's strings out through a table file into a script a translator can
// edit, and back in with every pointer moved to where its string now lies.

#include <cstdio>
#include <span>

namespace textpack {

// The whole program over its arguments (those after the program's name) and
// its console; gives the exit code.
int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace textpack
