#pragma once

#include <cstdint>

namespace kit {

// Reads a command-line number the way scanf's "%X" does in the C locale:
// leading white space (the C locale's, whatever the program's), an optional
// sign, an optional 0x, then hex digits of either case. Text with no digits
// gives 0; a wider number keeps its low 32 bits.
std::int32_t scanhex(const char* text);

}  // namespace kit
