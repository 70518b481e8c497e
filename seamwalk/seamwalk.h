#pragma once

// The CDL-guided disassembler: a stretch of a 6502 ROM to assembly text,
// the code/data log telling instructions from data bytes and words.

#include <cstdio>
#include <span>

namespace seamwalk {

// The whole program over its arguments (those after the program's name) and
// its console; gives the exit code.
int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace seamwalk
