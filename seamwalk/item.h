#pragma once

// An item of the walk: a byte of the ROM and its flag in the log, and the
// bytes after it that it takes, an instruction's operands or a word's high
// byte.

#include <array>
#include <cstddef>
#include <cstdint>

#include "seamwalk/opcodes.h"

namespace seamwalk {

// The most bytes an item takes.
inline constexpr std::size_t item_most = 3;

// Each opcode's length as an item: a bad op takes its one byte.
inline constexpr std::array<std::uint8_t, 256> instruction_length = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = static_cast<std::uint8_t>(oplength[i] ? oplength[i] : 1);
    return lengths;
}();

// An item's length from its first byte and its flag: bit 0 an instruction,
// else bit 7 a data word, else a data byte. The test of the code bit is
// left to the compiler, which branches on it: the bit changes only between
// runs of code and data, and the guess spares each item's length the wait
// for its flag.
[[gnu::always_inline]] inline std::size_t item_length(unsigned first, unsigned flag) {
    return (flag & 0x01) ? instruction_length[first] : 1 + ((flag >> 7) & 1);
}

// Addresses are read in pieces of 64 KiB: an instruction's address operand
// names an address of its own piece, and source for an assembler puts each
// piece under an origin of its own.
constexpr std::uint32_t piece(std::uint32_t address) { return address & 0xFFFF0000u; }
inline constexpr std::uint32_t piece_size = 0x10000;

}  // namespace seamwalk
