#pragma once

// Every opcode's text in one syntax, laid out ahead of the walk for copies
// of fixed size, and the syntax's other texts. The line writer reads only
// this table.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/hexpairs.h"
#include "seamwalk/opcodes.h"
#include "seamwalk/syntax.h"

namespace seamwalk {

// A short text held for a copy of fixed size, which the hot loop makes
// instead of one of the text's own length.
template <std::size_t size>
struct Text {
    char bytes[size] = {};
    std::size_t length = 0;
    Text() = default;
    explicit Text(std::string_view s) : length(s.size() < size ? s.size() : size) {
        std::memcpy(bytes, s.data(), length);
    }
    std::string_view view() const { return {bytes, length}; }
};

// Up to eight bytes of a line held as a number, the first byte lowest, so
// that it is put together in a register and stored at once: the stores of
// an item, not its sums, set the pace (bench/README.md).
constexpr std::uint64_t text_word(std::string_view s) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < s.size() && i < 8; ++i) w |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
    return w;
}

inline void store_word(char* p, std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    std::memcpy(p, &w, sizeof w);
}

// The two digits of `byte` as a text word.
inline std::uint64_t digit_pair(const kit::HexPairs& pairs, unsigned byte) {
    const std::uint64_t v = pairs[byte & 255];
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else
        return v >> 8 | (v & 255) << 8;
}

// One opcode's text around its operand.
struct OpText {
    // The mnemonic, and a blank and the opening when there is an operand.
    Text<16> head;
    // The line's tab and the head; then the same with the mark that keeps
    // the operand absolute, indexed by whether the mark is wanted. Then the
    // tail with its CR LF, and a second CR LF after a run's end.
    Text<16> lines[2];
    std::uint64_t tail_word;
    std::uint32_t tail_length;
    std::uint32_t drop;        // the bits of a byte operand's high digits, shifted out of four
    std::uint32_t value_mask;  // of the operand's two bytes, those it has
    Operand operand;
    bool forceable;        // an absolute mode that has a zero-page twin in some mnemonic
    bool refers;           // a branch, or an address operand the label column lets be a label
    bool invalid;          // outside the instruction set
    bool addresses;        // the operand is an address (absolute or zero page), which an equate may name
    std::uint32_t number;  // the operand's room as a number, its "$" included
};

struct LineTable {
    const Syntax* syntax;
    std::array<OpText, 256> ops;
    std::string origin, reorigin, start, end;
    Text<16> origin_end, label_end;
    Text<16> data[2];        // the byte directive, then the word's
    Text<16> data_lines[2];  // the same after the tab, up to the "$"
    Text<16> bad_op;         // after the tab: the bad op's text, or the byte directive up to the "$"
    Text<16> fill_line;      // after the tab, the fill directive and its blank
    std::string pc;
    const kit::HexPairs* pairs;
};

LineTable make_line_table(const Syntax& syntax);

}  // namespace seamwalk
