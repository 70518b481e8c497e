#pragma once

#include <cstddef>

namespace seamwalk {

// Turns capitals A to Z into small letters, in place, over `length` bytes
// or up to a NUL, whichever comes first. Source mode's texts are made by it
// once, when the tables are built, not line by line.
constexpr void lower(char* text, std::size_t length) {
    for (std::size_t i = 0; i < length && text[i] != '\0'; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] + 0x20);
}

}  // namespace seamwalk
