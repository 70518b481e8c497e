#pragma once

// Where an iNES (or NES 2.0) ROM's header puts its PRG ROM and CHR ROM in
// the file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kit {

inline constexpr std::size_t ines_header_size = 16;

struct InesLayout {
    std::uint64_t prg_offset = 0;  // past the header, and the trainer where it has one
    std::uint64_t prg_size = 0;
    std::uint64_t chr_size = 0;  // 0: the ROM has CHR RAM instead
    std::uint64_t chr_offset() const { return prg_offset + prg_size; }
};

// Nothing when `header` does not begin with "NES" and $1A.
std::optional<InesLayout> ines_layout(std::span<const unsigned char, ines_header_size> header);

}  // namespace kit
