#pragma once

// Jump tables that no log marks: the targets of a jump through RTS or
// through a pointer in zero page, kept in two byte tables (high and low)
// or one table of words, found from the code that reads them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "seamwalk/item.h"

namespace seamwalk {

class LabelMarks;

// How a table byte is written: the high or low byte of its target's label,
// less one for a jump through RTS.
enum class Entry : std::uint8_t { high_less_one, low_less_one, high, low };

struct TableByte {
    std::uint32_t place;
    std::uint32_t target;  // a place of the piece where an instruction starts
    Entry entry;
};

class JumpTables {
public:
    // Finds the tables of a piece whose marks are finished, its bytes `g`
    // and flags `c` from place `from` on, up to place `walked`; labels
    // their targets in `marks`.
    void find(LabelMarks& marks, const unsigned char* g, const unsigned char* c, std::size_t from, std::size_t walked);
    bool empty() const { return bytes_.empty(); }
    // Whether a table byte lies at `place`.
    bool holds(std::size_t place) const { return (bits_[place / 64] >> (place % 64) & 1) != 0; }
    const TableByte* at(std::size_t place) const;

private:
    void add(std::uint32_t place, std::uint32_t target, Entry entry);
    std::array<std::uint64_t, piece_size / 64 + 1> bits_{};
    std::vector<TableByte> bytes_;  // by place
};

}  // namespace seamwalk
