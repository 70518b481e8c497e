#pragma once

// Jump and pointer tables that no log marks, found from the code that reads
// them: the targets of a jump through RTS (pushed, then RTS, or a JMP to
// code that returns by RTS), and the words stored to a pointer in zero page
// that is read through (JMP (zp), (zp),y, (zp,x)); kept in two byte tables
// (high and low), as one table of words, or as words in records of a
// size that the index's shifts give. A table runs from its first entry
// while its entries are data bytes that lead to an item of the walked range,
// up to a label something else refers to, or code.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "seamwalk/hints.h"
#include "seamwalk/item.h"

namespace seamwalk {

class LabelMarks;

// How a table byte is written: the high or low byte of its target's label,
// less one for a jump through RTS.
enum class Entry : std::uint8_t { high_less_one, low_less_one, high, low };

struct TableByte {
    std::uint32_t place;
    std::uint32_t target;  // a place of the piece where an item starts
    Entry entry;
    // The operand of an LDA or ADC immediate, not a table's byte: one half
    // of an address that the code puts together in a zero-page pointer.
    bool immediate = false;
    bool jump = false;  // a jump table's byte, whose target is code
    // No table's byte but an instruction that --follow found, which the
    // log never ran: written as it is, with a comment that says so.
    bool followed = false;
};

// How the code reads a table, and how its entries lie.
enum class TableUse : std::uint8_t { rts, jmp_indirect, pointer, hinted };
enum class TableLayout : std::uint8_t { split, words, records };

// A table as found: at `place` (its first byte), `entries` long.
struct Table {
    std::uint32_t place;
    std::uint32_t entries;
    TableUse use;
    TableLayout layout;
    std::uint32_t stride;  // bytes from an entry to the next
};

// What a table is, for its comment and its note: "jump table through RTS,
// 11 entries, words".
std::string table_text(const Table& t);

class JumpTables {
public:
    // Finds the tables of a piece whose marks are finished, its bytes `g`
    // and flags `c` from place `from` on, up to place `walked`, and the
    // addresses put together from two immediates; labels their targets in
    // `marks`. `reads`: whether the flags carry read_bit (an emulator's
    // log), which an address of immediates must then point at, or code.
    // Those that `hinted` gives (by places) come first, with the number of
    // entries they give, and the addresses of the immediates at `pointers`;
    // with `detect`, those the rules find.
    void find(LabelMarks& marks, const unsigned char* g, const unsigned char* c, std::size_t from, std::size_t walked,
              bool reads, bool detect = true, std::span<const Hints::Table> hinted = {},
              std::span<const std::uint32_t> pointers = {});
    bool empty() const { return bytes_.empty(); }
    // Whether a table byte lies at `place`.
    bool holds(std::size_t place) const { return (bits_[place / 64] >> (place % 64) & 1) != 0; }
    const TableByte* at(std::size_t place) const;
    const std::vector<TableByte>& bytes() const { return bytes_; }
    // Adds the instructions that --follow found, a bit a place, where no
    // table byte or immediate stands already.
    void add_followed(const std::vector<std::uint64_t>& places);
    // The tables, by place; the one whose first byte is `place`, or null.
    const std::vector<Table>& tables() const { return tables_; }
    const Table* starting_at(std::size_t place) const;

private:
    void add(std::uint32_t place, std::uint32_t target, Entry entry, bool immediate = false, bool jump = false);
    std::array<std::uint64_t, piece_size / 64 + 1> bits_{};
    std::vector<TableByte> bytes_;  // by place
    std::vector<Table> tables_;
};

}  // namespace seamwalk
