#pragma once

// The NMOS 6502 instruction set as data: one row per opcode value, and the
// operand layout of each addressing mode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "seamwalk/hexfmt.h"
#include "seamwalk/lower.h"

namespace seamwalk {

enum class Mode : std::uint8_t {
    implied,
    ret,  // RTS, RTI: implied, but they end a run of code
    accumulator,
    immediate,
    zeropage,
    zeropage_x,
    zeropage_y,
    indirect_x,
    indirect_y,
    absolute,
    absolute_x,
    absolute_y,
    relative,
    jump,  // JMP absolute, which ends a run of code
    jump_indirect,
    invalid,
};

enum class Operand : std::uint8_t { none, byte, word, target };

// How a mode is written: text = mnemonic, head, operand digits, tail.
struct Form {
    std::int32_t length;
    Operand operand;
    std::string_view head;
    std::string_view tail;
};

// clang-format off
constexpr Form form(Mode mode) {
    switch (mode) {
    case Mode::implied:       return {1, Operand::none, "", ""};
    case Mode::ret:           return {1, Operand::none, "", "\n"};
    case Mode::accumulator:   return {1, Operand::none, "", ""};
    case Mode::immediate:     return {2, Operand::byte, " #$", ""};
    case Mode::zeropage:      return {2, Operand::byte, " $", ""};
    case Mode::zeropage_x:    return {2, Operand::byte, " $", ",X"};
    case Mode::zeropage_y:    return {2, Operand::byte, " $", ",Y"};
    case Mode::indirect_x:    return {2, Operand::byte, " ($", ",X)"};
    case Mode::indirect_y:    return {2, Operand::byte, " ($", "),Y"};
    case Mode::absolute:      return {3, Operand::word, " $", ""};
    case Mode::absolute_x:    return {3, Operand::word, " $", ",X"};
    case Mode::absolute_y:    return {3, Operand::word, " $", ",Y"};
    case Mode::relative:      return {2, Operand::target, " $", ""};
    case Mode::jump:          return {3, Operand::word, " $", "\n"};
    case Mode::jump_indirect: return {3, Operand::word, " ($", ")\n"};
    // Length 0: only the opcode byte is taken, and no operand is read.
    case Mode::invalid:       return {0, Operand::none, "BAD OP\n", ""};
    }
    return {0, Operand::none, "", ""};  // not reached: every mode has its case
}
// clang-format on

struct Op {
    std::string_view mnemonic;
    Mode mode;
};

namespace detail {
constexpr Op bad{"", Mode::invalid};
}  // namespace detail

// clang-format off
constexpr std::array<Op, 256> opcodes{{
    {"BRK", Mode::implied},       // 00
    {"ORA", Mode::indirect_x},    // 01
    detail::bad,                  // 02
    detail::bad,                  // 03
    detail::bad,                  // 04
    {"ORA", Mode::zeropage},      // 05
    {"ASL", Mode::zeropage},      // 06
    detail::bad,                  // 07
    {"PHP", Mode::implied},       // 08
    {"ORA", Mode::immediate},     // 09
    {"ASL", Mode::accumulator},   // 0A
    detail::bad,                  // 0B
    detail::bad,                  // 0C
    {"ORA", Mode::absolute},      // 0D
    {"ASL", Mode::absolute},      // 0E
    detail::bad,                  // 0F
    {"BPL", Mode::relative},      // 10
    {"ORA", Mode::indirect_y},    // 11
    detail::bad,                  // 12
    detail::bad,                  // 13
    detail::bad,                  // 14
    {"ORA", Mode::zeropage_x},    // 15
    {"ASL", Mode::zeropage_x},    // 16
    detail::bad,                  // 17
    {"CLC", Mode::implied},       // 18
    {"ORA", Mode::absolute_y},    // 19
    detail::bad,                  // 1A
    detail::bad,                  // 1B
    detail::bad,                  // 1C
    {"ORA", Mode::absolute_x},    // 1D
    {"ASL", Mode::absolute_x},    // 1E
    detail::bad,                  // 1F
    {"JSR", Mode::absolute},      // 20
    {"AND", Mode::indirect_x},    // 21
    detail::bad,                  // 22
    detail::bad,                  // 23
    {"BIT", Mode::zeropage},      // 24
    {"AND", Mode::zeropage},      // 25
    {"ROL", Mode::zeropage},      // 26
    detail::bad,                  // 27
    {"PLP", Mode::implied},       // 28
    {"AND", Mode::immediate},     // 29
    {"ROL", Mode::accumulator},   // 2A
    detail::bad,                  // 2B
    {"BIT", Mode::absolute},      // 2C
    {"AND", Mode::absolute},      // 2D
    {"ROL", Mode::absolute},      // 2E
    detail::bad,                  // 2F
    {"BMI", Mode::relative},      // 30
    {"AND", Mode::indirect_y},    // 31
    detail::bad,                  // 32
    detail::bad,                  // 33
    detail::bad,                  // 34
    {"AND", Mode::zeropage_x},    // 35
    {"ROL", Mode::zeropage_x},    // 36
    detail::bad,                  // 37
    {"SEC", Mode::implied},       // 38
    {"AND", Mode::absolute_y},    // 39
    detail::bad,                  // 3A
    detail::bad,                  // 3B
    detail::bad,                  // 3C
    {"AND", Mode::absolute_x},    // 3D
    {"ROL", Mode::absolute_x},    // 3E
    detail::bad,                  // 3F
    {"RTI", Mode::ret},           // 40
    {"EOR", Mode::indirect_x},    // 41
    detail::bad,                  // 42
    detail::bad,                  // 43
    detail::bad,                  // 44
    {"EOR", Mode::zeropage},      // 45
    {"LSR", Mode::zeropage},      // 46
    detail::bad,                  // 47
    {"PHA", Mode::implied},       // 48
    {"EOR", Mode::immediate},     // 49
    {"LSR", Mode::accumulator},   // 4A
    detail::bad,                  // 4B
    {"JMP", Mode::jump},          // 4C
    {"EOR", Mode::absolute},      // 4D
    {"LSR", Mode::absolute},      // 4E
    detail::bad,                  // 4F
    {"BVC", Mode::relative},      // 50
    {"EOR", Mode::indirect_y},    // 51
    detail::bad,                  // 52
    detail::bad,                  // 53
    detail::bad,                  // 54
    {"EOR", Mode::zeropage_x},    // 55
    {"LSR", Mode::zeropage_x},    // 56
    detail::bad,                  // 57
    {"CLI", Mode::implied},       // 58
    {"EOR", Mode::absolute_y},    // 59
    detail::bad,                  // 5A
    detail::bad,                  // 5B
    detail::bad,                  // 5C
    {"EOR", Mode::absolute_x},    // 5D
    {"LSR", Mode::absolute_x},    // 5E
    detail::bad,                  // 5F
    {"RTS", Mode::ret},           // 60
    {"ADC", Mode::indirect_x},    // 61
    detail::bad,                  // 62
    detail::bad,                  // 63
    detail::bad,                  // 64
    {"ADC", Mode::zeropage},      // 65
    {"ROR", Mode::zeropage},      // 66
    detail::bad,                  // 67
    {"PLA", Mode::implied},       // 68
    {"ADC", Mode::immediate},     // 69
    {"ROR", Mode::accumulator},   // 6A
    detail::bad,                  // 6B
    {"JMP", Mode::jump_indirect}, // 6C
    {"ADC", Mode::absolute},      // 6D
    {"ROR", Mode::absolute},      // 6E
    detail::bad,                  // 6F
    {"BVS", Mode::relative},      // 70
    {"ADC", Mode::indirect_y},    // 71
    detail::bad,                  // 72
    detail::bad,                  // 73
    detail::bad,                  // 74
    {"ADC", Mode::zeropage_x},    // 75
    {"ROR", Mode::zeropage_x},    // 76
    detail::bad,                  // 77
    {"SEI", Mode::implied},       // 78
    {"ADC", Mode::absolute_y},    // 79
    detail::bad,                  // 7A
    detail::bad,                  // 7B
    detail::bad,                  // 7C
    {"ADC", Mode::absolute_x},    // 7D
    {"ROR", Mode::absolute_x},    // 7E
    detail::bad,                  // 7F
    detail::bad,                  // 80
    {"STA", Mode::indirect_x},    // 81
    detail::bad,                  // 82
    detail::bad,                  // 83
    {"STY", Mode::zeropage},      // 84
    {"STA", Mode::zeropage},      // 85
    {"STX", Mode::zeropage},      // 86
    detail::bad,                  // 87
    {"DEY", Mode::implied},       // 88
    detail::bad,                  // 89
    {"TXA", Mode::implied},       // 8A
    detail::bad,                  // 8B
    {"STY", Mode::absolute},      // 8C
    {"STA", Mode::absolute},      // 8D
    {"STX", Mode::absolute},      // 8E
    detail::bad,                  // 8F
    {"BCC", Mode::relative},      // 90
    {"STA", Mode::indirect_y},    // 91
    detail::bad,                  // 92
    detail::bad,                  // 93
    {"STY", Mode::zeropage_x},    // 94
    {"STA", Mode::zeropage_x},    // 95
    {"STX", Mode::zeropage_y},    // 96
    detail::bad,                  // 97
    {"TYA", Mode::implied},       // 98
    {"STA", Mode::absolute_y},    // 99
    {"TXS", Mode::implied},       // 9A
    detail::bad,                  // 9B
    detail::bad,                  // 9C
    {"STA", Mode::absolute_x},    // 9D
    detail::bad,                  // 9E
    detail::bad,                  // 9F
    {"LDY", Mode::immediate},     // A0
    {"LDA", Mode::indirect_x},    // A1
    {"LDX", Mode::immediate},     // A2
    detail::bad,                  // A3
    {"LDY", Mode::zeropage},      // A4
    {"LDA", Mode::zeropage},      // A5
    {"LDX", Mode::zeropage},      // A6
    detail::bad,                  // A7
    {"TAY", Mode::implied},       // A8
    {"LDA", Mode::immediate},     // A9
    {"TAX", Mode::implied},       // AA
    detail::bad,                  // AB
    {"LDY", Mode::absolute},      // AC
    {"LDA", Mode::absolute},      // AD
    {"LDX", Mode::absolute},      // AE
    detail::bad,                  // AF
    {"BCS", Mode::relative},      // B0
    {"LDA", Mode::indirect_y},    // B1
    detail::bad,                  // B2
    detail::bad,                  // B3
    {"LDY", Mode::zeropage_x},    // B4
    {"LDA", Mode::zeropage_x},    // B5
    {"LDX", Mode::zeropage_y},    // B6
    detail::bad,                  // B7
    {"CLV", Mode::implied},       // B8
    {"LDA", Mode::absolute_y},    // B9
    {"TSX", Mode::implied},       // BA
    detail::bad,                  // BB
    {"LDY", Mode::absolute_x},    // BC
    {"LDA", Mode::absolute_x},    // BD
    {"LDX", Mode::absolute_y},    // BE
    detail::bad,                  // BF
    {"CPY", Mode::immediate},     // C0
    {"CMP", Mode::indirect_x},    // C1
    detail::bad,                  // C2
    detail::bad,                  // C3
    {"CPY", Mode::zeropage},      // C4
    {"CMP", Mode::zeropage},      // C5
    {"DEC", Mode::zeropage},      // C6
    detail::bad,                  // C7
    {"INY", Mode::implied},       // C8
    {"CMP", Mode::immediate},     // C9
    {"DEX", Mode::implied},       // CA
    detail::bad,                  // CB
    {"CPY", Mode::absolute},      // CC
    {"CMP", Mode::absolute},      // CD
    {"DEC", Mode::absolute},      // CE
    detail::bad,                  // CF
    {"BNE", Mode::relative},      // D0
    {"CMP", Mode::indirect_y},    // D1
    detail::bad,                  // D2
    detail::bad,                  // D3
    detail::bad,                  // D4
    {"CMP", Mode::zeropage_x},    // D5
    {"DEC", Mode::zeropage_x},    // D6
    detail::bad,                  // D7
    {"CLD", Mode::implied},       // D8
    {"CMP", Mode::absolute_y},    // D9
    detail::bad,                  // DA
    detail::bad,                  // DB
    detail::bad,                  // DC
    {"CMP", Mode::absolute_x},    // DD
    {"DEC", Mode::absolute_x},    // DE
    detail::bad,                  // DF
    {"CPX", Mode::immediate},     // E0
    {"SBC", Mode::indirect_x},    // E1
    detail::bad,                  // E2
    detail::bad,                  // E3
    {"CPX", Mode::zeropage},      // E4
    {"SBC", Mode::zeropage},      // E5
    {"INC", Mode::zeropage},      // E6
    detail::bad,                  // E7
    {"INX", Mode::implied},       // E8
    {"SBC", Mode::immediate},     // E9
    {"NOP", Mode::implied},       // EA
    detail::bad,                  // EB
    {"CPX", Mode::absolute},      // EC
    {"SBC", Mode::absolute},      // ED
    {"INC", Mode::absolute},      // EE
    detail::bad,                  // EF
    {"BEQ", Mode::relative},      // F0
    {"SBC", Mode::indirect_y},    // F1
    detail::bad,                  // F2
    detail::bad,                  // F3
    detail::bad,                  // F4
    {"SBC", Mode::zeropage_x},    // F5
    {"INC", Mode::zeropage_x},    // F6
    detail::bad,                  // F7
    {"SED", Mode::implied},       // F8
    {"SBC", Mode::absolute_y},    // F9
    detail::bad,                  // FA
    detail::bad,                  // FB
    detail::bad,                  // FC
    {"SBC", Mode::absolute_x},    // FD
    {"INC", Mode::absolute_x},    // FE
    detail::bad,                  // FF
}};
// clang-format on

static_assert(
    [] {
        int documented = 0;
        for (const Op& op : opcodes) documented += op.mode != Mode::invalid;
        return documented == 151;
    }(),
    "the NMOS 6502 documents 151 opcodes");

// Instruction length in bytes by opcode; 0 for an invalid one.
constexpr std::array<std::int32_t, 256> oplength = [] {
    std::array<std::int32_t, 256> lengths{};
    for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = form(opcodes[i].mode).length;
    return lengths;
}();

// The longest text is a branch to a target of eight digits, "BNE $FFFFFF82"
// (13 bytes); the writer may store a few bytes past the end of what it
// writes, so a text buffer needs this much room.
inline constexpr std::size_t text_room = 24;

// The letters a text is written in: capitals in a listing, small letters
// (hex digits included) in source.
enum class Letters : std::uint8_t { capital, small };

namespace patterns_detail {

// Each opcode's text around its operand, laid out ahead of time so that a
// line takes fixed-size copies instead of a walk through its mode (what
// that buys: bench/README.md).
struct Pattern {
    char head[8];
    char tail[4];
    std::uint8_t head_length;
    std::uint8_t tail_length;
    Operand operand;
    std::uint8_t digits;  // at least; 0 when there is no operand
};

using Patterns = std::array<Pattern, 256>;

constexpr Patterns make_patterns(Letters letters) {
    Patterns all{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Form f = form(opcodes[i].mode);
        Pattern& p = all[i];
        std::size_t n = 0;
        for (char c : opcodes[i].mnemonic) p.head[n++] = c;
        for (char c : f.head) p.head[n++] = c;
        p.head_length = static_cast<std::uint8_t>(n);
        n = 0;
        for (char c : f.tail) p.tail[n++] = c;
        p.tail_length = static_cast<std::uint8_t>(n);
        p.operand = f.operand;
        p.digits = f.operand == Operand::none ? 0 : f.operand == Operand::byte ? 2 : 4;
        if (letters == Letters::small) {
            lower(p.head, sizeof p.head);
            lower(p.tail, sizeof p.tail);
        }
    }
    return all;
}

// Indexed by Letters.
constexpr std::array<Patterns, 2> patterns{make_patterns(Letters::capital), make_patterns(Letters::small)};
constexpr std::array<const kit::HexPairs*, 2> digit_pairs{&kit::upper_hex, &kit::lower_hex};

// The stores format_instruction makes, at most: the head's copy, the
// operand's eight digits after the longest head, the tail's copy after them.
static_assert(
    [] {
        for (const Pattern& p : patterns[0])
            if (p.head_length + 8u + sizeof p.tail > text_room || sizeof p.head > text_room) return false;
        return true;
    }(),
    "text_room holds every store of format_instruction");

}  // namespace patterns_detail

// Writes the text of one instruction into `text` (text_room bytes) and
// gives its length. `lo` and `hi` are the operand bytes (those the mode does
// not have are ignored); `next` is the address after the instruction, from
// which a branch displacement counts. Inline, so that the walk's loop holds
// it (as a call of its own it cost more: bench/README.md).
inline std::size_t format_instruction(char* text, std::uint8_t opcode, std::uint8_t lo, std::uint8_t hi,
                                      std::uint32_t next, Letters letters = Letters::capital) {
    const auto style = static_cast<std::size_t>(letters);
    const patterns_detail::Pattern& pattern = patterns_detail::patterns[style][opcode];
    std::memcpy(text, pattern.head, sizeof pattern.head);
    char* p = text + pattern.head_length;
    // Every operand form is worked out and the mode's is picked by index,
    // not branched to: on real code the form changes from one instruction to
    // the next too often for a branch to be guessed (bench/README.md).
    const auto word = static_cast<std::uint32_t>(lo | hi << 8);
    // The displacement is signed and the sum is not cut to 16 bits: a branch
    // near either end of a bank shows where it really lands.
    const std::uint32_t target = next + static_cast<std::uint32_t>(static_cast<std::int8_t>(lo));
    const std::uint32_t values[] = {0, lo, word, target};
    const std::uint32_t value = values[static_cast<std::size_t>(pattern.operand)];
    const kit::HexPairs& pairs = *patterns_detail::digit_pairs[style];
    // Only a branch target may need more digits than its mode's least.
    p = pattern.operand == Operand::target ? put_hex(p, value, pattern.digits, pairs)
                                           : put_hex_exact(p, value, pattern.digits, pairs);
    std::memcpy(p, pattern.tail, sizeof pattern.tail);
    return static_cast<std::size_t>(p - text) + pattern.tail_length;
}

}  // namespace seamwalk
