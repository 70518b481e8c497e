#pragma once

// Numbers of several digits by hand, for the hot path where snprintf would
// cost more than everything else a line needs.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/hexpairs.h"

namespace seamwalk {

// Writes `value` with at least `width` digits (at most 8), as "%0*X" (or
// "%0*x") would, and gives the end of what was written. It stores 8 bytes
// at `p` whatever the length, so `p` needs that much room.
inline char* put_hex(char* p, std::uint32_t value, int width, const kit::HexPairs& pairs = kit::upper_hex) {
    // The digit count from the leading zero bits and one store of all eight
    // digits, not a loop over the digits, nor snprintf (bench/README.md).
    int n = (35 - std::countl_zero(value | 1)) / 4;
    if (n < width) n = width;
    // All eight digits in the order they are written, then the leading ones
    // that are not wanted shifted out.
    const std::uint64_t a = pairs[value >> 24], b = pairs[value >> 16 & 255];
    const std::uint64_t c = pairs[value >> 8 & 255], d = pairs[value & 255];
    std::uint64_t digits;
    if constexpr (std::endian::native == std::endian::little)
        digits = (a | b << 16 | c << 32 | d << 48) >> (8 * (8 - n));
    else
        digits = (a << 48 | b << 32 | c << 16 | d) << (8 * (8 - n));
    std::memcpy(p, &digits, sizeof digits);
    return p + n;
}

// Writes `value`, which must fit in `digits` (0, 2 or 4), with exactly that
// many digits, and gives the end. It stores 4 bytes at `p`. Used where the
// count is known, it spares put_hex's leading-zero count (bench/README.md).
inline char* put_hex_exact(char* p, std::uint32_t value, std::uint32_t digits,
                           const kit::HexPairs& pairs = kit::upper_hex) {
    const std::uint32_t low = pairs[value & 255], high = pairs[value >> 8 & 255];
    std::uint32_t four, two;
    if constexpr (std::endian::native == std::endian::little) {
        four = high | low << 16;
        two = low;
    } else {
        four = high << 16 | low;
        two = low << 16;
    }
    const std::uint32_t stored = digits == 4 ? four : two;
    std::memcpy(p, &stored, sizeof stored);
    return p + digits;
}

// put_hex as a string, where a text is built anyway.
inline std::string hex_text(std::uint32_t value, int width) {
    char text[16];
    return std::string(text, put_hex(text, value, width));
}

// The digits of an equate's address: two below $100, where acme (unlike
// the others) takes leading zeros as a 16-bit address and so turns every
// zero-page operand that names it into an absolute one. An absolute
// operand below $100 keeps its length by its own mark.
constexpr int equate_digits(std::uint32_t address) { return address < 0x100 ? 2 : 4; }

}  // namespace seamwalk
