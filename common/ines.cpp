#include "common/ines.h"

namespace kit {

namespace {

// A size in units, or with NES 2.0's high nibble $F, 2^E * (2 * MM + 1)
// bytes from the low byte's bits 7-2 and 1-0.
std::uint64_t rom_size(unsigned low, unsigned high, bool nes2, std::uint64_t unit) {
    if (!nes2) return low * unit;
    if (high != 0x0F) return (std::uint64_t{high} << 8 | low) * unit;
    const unsigned exponent = low >> 2;
    // More than a file can hold, kept from overflowing: the PRG and CHR
    // sizes and the header still add up below 2^64.
    if (exponent > 40) return std::uint64_t{1} << 62;
    return (std::uint64_t{1} << exponent) * (2 * (low & 3u) + 1);
}

}  // namespace

std::optional<InesLayout> ines_layout(std::span<const unsigned char, ines_header_size> h) {
    if (h[0] != 'N' || h[1] != 'E' || h[2] != 'S' || h[3] != 0x1A) return std::nullopt;
    const bool nes2 = (h[7] & 0x0C) == 0x08;
    InesLayout l;
    l.prg_offset = ines_header_size + ((h[6] & 0x04) ? 512 : 0);
    l.prg_size = rom_size(h[4], h[9] & 0x0Fu, nes2, 16384);
    l.chr_size = rom_size(h[5], h[9] >> 4, nes2, 8192);
    return l;
}

}  // namespace kit
