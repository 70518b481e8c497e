#pragma once

// What the seamwalk tests' command lines and sources share.

#include <string>
#include <vector>

#include "tests/harness/harness.h"

namespace seamwalk_test {

// The comment at the top of ca65 source for out.asm.
inline const std::string ca65_head = kit::test::crlf(
    "; assemble with ca65 out.asm -o out.o && ld65 -t none -D __STACKSTART__=0x7FFFFFFF -o out.bin out.o\n"
    "; ld65 -t none needs no config file, and gives the bytes from the first .org on and nothing else; the "
    "large __STACKSTART__ makes its memory area room for any length\n\n");

// With options in front of the usual eight.
inline std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& walk) {
    options.insert(options.end(), walk.begin(), walk.end());
    return options;
}

}  // namespace seamwalk_test
