#pragma once

// Hexadecimal by table, for the hot paths where snprintf would cost more
// than everything else a line needs.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace kit {

// The two digits of every byte value, laid out so that each entry's two
// bytes, as they lie in memory, are the digits in the order they are
// written: the first digit is the low byte on a little-endian machine.
using HexPairs = std::array<std::uint16_t, 256>;

constexpr HexPairs make_hex_pairs(const char* digits) {
    HexPairs pairs{};
    for (unsigned i = 0; i < 256; ++i) {
        auto first = static_cast<unsigned char>(digits[i >> 4]);
        auto second = static_cast<unsigned char>(digits[i & 15]);
        pairs[i] = static_cast<std::uint16_t>(std::endian::native == std::endian::little ? first | second << 8
                                                                                         : first << 8 | second);
    }
    return pairs;
}

inline constexpr HexPairs upper_hex = make_hex_pairs("0123456789ABCDEF");
inline constexpr HexPairs lower_hex = make_hex_pairs("0123456789abcdef");

// Writes the two digits of `byte` at `p` and gives the end.
inline char* put_hex_pair(char* p, std::uint8_t byte, const HexPairs& pairs) {
    std::memcpy(p, &pairs[byte], 2);
    return p + 2;
}

}  // namespace kit
