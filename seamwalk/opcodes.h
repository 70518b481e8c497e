#pragma once

// The NMOS 6502 instruction set as data: one row per opcode value, and the
// operand layout of each addressing mode.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// How a mode is written: the mnemonic, the head, "$" and the operand's
// digits, the tail; and whether the instruction ends a run of code, which
// the writer follows with a blank line.
struct Form {
    std::int32_t length;
    Operand operand;
    std::string_view head;
    std::string_view tail;
    bool ends_run;
};

// clang-format off
constexpr Form form(Mode mode) {
    switch (mode) {
    case Mode::implied:       return {1, Operand::none, "", "", false};
    case Mode::ret:           return {1, Operand::none, "", "", true};
    case Mode::accumulator:   return {1, Operand::none, "", "", false};
    case Mode::immediate:     return {2, Operand::byte, " #", "", false};
    case Mode::zeropage:      return {2, Operand::byte, " ", "", false};
    case Mode::zeropage_x:    return {2, Operand::byte, " ", ",X", false};
    case Mode::zeropage_y:    return {2, Operand::byte, " ", ",Y", false};
    case Mode::indirect_x:    return {2, Operand::byte, " (", ",X)", false};
    case Mode::indirect_y:    return {2, Operand::byte, " (", "),Y", false};
    case Mode::absolute:      return {3, Operand::word, " ", "", false};
    case Mode::absolute_x:    return {3, Operand::word, " ", ",X", false};
    case Mode::absolute_y:    return {3, Operand::word, " ", ",Y", false};
    case Mode::relative:      return {2, Operand::target, " ", "", false};
    case Mode::jump:          return {3, Operand::word, " ", "", true};
    case Mode::jump_indirect: return {3, Operand::word, " (", ")", true};
    // Length 0: only the opcode byte is taken, and no operand is read.
    case Mode::invalid:       return {0, Operand::none, "", "", true};
    }
    return {0, Operand::none, "", "", false};  // not reached: every mode has its case
}
// clang-format on

// Whether an instruction's address operand may be written as a label: a
// branch, a jump, a call or a read may; a store or a read-modify-write
// keeps its number, since it writes a register (a mapper's, say) that does
// not move with the code. The operand is a label only where it is a target
// in the walked range.
enum class Label : std::uint8_t { number, label };

struct Op {
    std::string_view mnemonic;
    Mode mode;
    Label label;
};

namespace detail {
constexpr Op bad{"", Mode::invalid, Label::number};
constexpr Label label = Label::label;
constexpr Label number = Label::number;
}  // namespace detail

// The mnemonic, the mode and the label column, by opcode value.
// clang-format off
constexpr std::array<Op, 256> opcodes{{
    {"BRK", Mode::implied, detail::number},      // 00
    {"ORA", Mode::indirect_x, detail::number},   // 01
    detail::bad,                                 // 02
    detail::bad,                                 // 03
    detail::bad,                                 // 04
    {"ORA", Mode::zeropage, detail::number},     // 05
    {"ASL", Mode::zeropage, detail::number},     // 06
    detail::bad,                                 // 07
    {"PHP", Mode::implied, detail::number},      // 08
    {"ORA", Mode::immediate, detail::number},    // 09
    {"ASL", Mode::accumulator, detail::number},  // 0A
    detail::bad,                                 // 0B
    detail::bad,                                 // 0C
    {"ORA", Mode::absolute, detail::label},      // 0D
    {"ASL", Mode::absolute, detail::number},     // 0E
    detail::bad,                                 // 0F
    {"BPL", Mode::relative, detail::label},      // 10
    {"ORA", Mode::indirect_y, detail::number},   // 11
    detail::bad,                                 // 12
    detail::bad,                                 // 13
    detail::bad,                                 // 14
    {"ORA", Mode::zeropage_x, detail::number},   // 15
    {"ASL", Mode::zeropage_x, detail::number},   // 16
    detail::bad,                                 // 17
    {"CLC", Mode::implied, detail::number},      // 18
    {"ORA", Mode::absolute_y, detail::label},    // 19
    detail::bad,                                 // 1A
    detail::bad,                                 // 1B
    detail::bad,                                 // 1C
    {"ORA", Mode::absolute_x, detail::label},    // 1D
    {"ASL", Mode::absolute_x, detail::number},   // 1E
    detail::bad,                                 // 1F
    {"JSR", Mode::absolute, detail::label},      // 20
    {"AND", Mode::indirect_x, detail::number},   // 21
    detail::bad,                                 // 22
    detail::bad,                                 // 23
    {"BIT", Mode::zeropage, detail::number},     // 24
    {"AND", Mode::zeropage, detail::number},     // 25
    {"ROL", Mode::zeropage, detail::number},     // 26
    detail::bad,                                 // 27
    {"PLP", Mode::implied, detail::number},      // 28
    {"AND", Mode::immediate, detail::number},    // 29
    {"ROL", Mode::accumulator, detail::number},  // 2A
    detail::bad,                                 // 2B
    {"BIT", Mode::absolute, detail::label},      // 2C
    {"AND", Mode::absolute, detail::label},      // 2D
    {"ROL", Mode::absolute, detail::number},     // 2E
    detail::bad,                                 // 2F
    {"BMI", Mode::relative, detail::label},      // 30
    {"AND", Mode::indirect_y, detail::number},   // 31
    detail::bad,                                 // 32
    detail::bad,                                 // 33
    detail::bad,                                 // 34
    {"AND", Mode::zeropage_x, detail::number},   // 35
    {"ROL", Mode::zeropage_x, detail::number},   // 36
    detail::bad,                                 // 37
    {"SEC", Mode::implied, detail::number},      // 38
    {"AND", Mode::absolute_y, detail::label},    // 39
    detail::bad,                                 // 3A
    detail::bad,                                 // 3B
    detail::bad,                                 // 3C
    {"AND", Mode::absolute_x, detail::label},    // 3D
    {"ROL", Mode::absolute_x, detail::number},   // 3E
    detail::bad,                                 // 3F
    {"RTI", Mode::ret, detail::number},          // 40
    {"EOR", Mode::indirect_x, detail::number},   // 41
    detail::bad,                                 // 42
    detail::bad,                                 // 43
    detail::bad,                                 // 44
    {"EOR", Mode::zeropage, detail::number},     // 45
    {"LSR", Mode::zeropage, detail::number},     // 46
    detail::bad,                                 // 47
    {"PHA", Mode::implied, detail::number},      // 48
    {"EOR", Mode::immediate, detail::number},    // 49
    {"LSR", Mode::accumulator, detail::number},  // 4A
    detail::bad,                                 // 4B
    {"JMP", Mode::jump, detail::label},          // 4C
    {"EOR", Mode::absolute, detail::label},      // 4D
    {"LSR", Mode::absolute, detail::number},     // 4E
    detail::bad,                                 // 4F
    {"BVC", Mode::relative, detail::label},      // 50
    {"EOR", Mode::indirect_y, detail::number},   // 51
    detail::bad,                                 // 52
    detail::bad,                                 // 53
    detail::bad,                                 // 54
    {"EOR", Mode::zeropage_x, detail::number},   // 55
    {"LSR", Mode::zeropage_x, detail::number},   // 56
    detail::bad,                                 // 57
    {"CLI", Mode::implied, detail::number},      // 58
    {"EOR", Mode::absolute_y, detail::label},    // 59
    detail::bad,                                 // 5A
    detail::bad,                                 // 5B
    detail::bad,                                 // 5C
    {"EOR", Mode::absolute_x, detail::label},    // 5D
    {"LSR", Mode::absolute_x, detail::number},   // 5E
    detail::bad,                                 // 5F
    {"RTS", Mode::ret, detail::number},          // 60
    {"ADC", Mode::indirect_x, detail::number},   // 61
    detail::bad,                                 // 62
    detail::bad,                                 // 63
    detail::bad,                                 // 64
    {"ADC", Mode::zeropage, detail::number},     // 65
    {"ROR", Mode::zeropage, detail::number},     // 66
    detail::bad,                                 // 67
    {"PLA", Mode::implied, detail::number},      // 68
    {"ADC", Mode::immediate, detail::number},    // 69
    {"ROR", Mode::accumulator, detail::number},  // 6A
    detail::bad,                                 // 6B
    {"JMP", Mode::jump_indirect, detail::label}, // 6C
    {"ADC", Mode::absolute, detail::label},      // 6D
    {"ROR", Mode::absolute, detail::number},     // 6E
    detail::bad,                                 // 6F
    {"BVS", Mode::relative, detail::label},      // 70
    {"ADC", Mode::indirect_y, detail::number},   // 71
    detail::bad,                                 // 72
    detail::bad,                                 // 73
    detail::bad,                                 // 74
    {"ADC", Mode::zeropage_x, detail::number},   // 75
    {"ROR", Mode::zeropage_x, detail::number},   // 76
    detail::bad,                                 // 77
    {"SEI", Mode::implied, detail::number},      // 78
    {"ADC", Mode::absolute_y, detail::label},    // 79
    detail::bad,                                 // 7A
    detail::bad,                                 // 7B
    detail::bad,                                 // 7C
    {"ADC", Mode::absolute_x, detail::label},    // 7D
    {"ROR", Mode::absolute_x, detail::number},   // 7E
    detail::bad,                                 // 7F
    detail::bad,                                 // 80
    {"STA", Mode::indirect_x, detail::number},   // 81
    detail::bad,                                 // 82
    detail::bad,                                 // 83
    {"STY", Mode::zeropage, detail::number},     // 84
    {"STA", Mode::zeropage, detail::number},     // 85
    {"STX", Mode::zeropage, detail::number},     // 86
    detail::bad,                                 // 87
    {"DEY", Mode::implied, detail::number},      // 88
    detail::bad,                                 // 89
    {"TXA", Mode::implied, detail::number},      // 8A
    detail::bad,                                 // 8B
    {"STY", Mode::absolute, detail::number},     // 8C
    {"STA", Mode::absolute, detail::number},     // 8D
    {"STX", Mode::absolute, detail::number},     // 8E
    detail::bad,                                 // 8F
    {"BCC", Mode::relative, detail::label},      // 90
    {"STA", Mode::indirect_y, detail::number},   // 91
    detail::bad,                                 // 92
    detail::bad,                                 // 93
    {"STY", Mode::zeropage_x, detail::number},   // 94
    {"STA", Mode::zeropage_x, detail::number},   // 95
    {"STX", Mode::zeropage_y, detail::number},   // 96
    detail::bad,                                 // 97
    {"TYA", Mode::implied, detail::number},      // 98
    {"STA", Mode::absolute_y, detail::number},   // 99
    {"TXS", Mode::implied, detail::number},      // 9A
    detail::bad,                                 // 9B
    detail::bad,                                 // 9C
    {"STA", Mode::absolute_x, detail::number},   // 9D
    detail::bad,                                 // 9E
    detail::bad,                                 // 9F
    {"LDY", Mode::immediate, detail::number},    // A0
    {"LDA", Mode::indirect_x, detail::number},   // A1
    {"LDX", Mode::immediate, detail::number},    // A2
    detail::bad,                                 // A3
    {"LDY", Mode::zeropage, detail::number},     // A4
    {"LDA", Mode::zeropage, detail::number},     // A5
    {"LDX", Mode::zeropage, detail::number},     // A6
    detail::bad,                                 // A7
    {"TAY", Mode::implied, detail::number},      // A8
    {"LDA", Mode::immediate, detail::number},    // A9
    {"TAX", Mode::implied, detail::number},      // AA
    detail::bad,                                 // AB
    {"LDY", Mode::absolute, detail::label},      // AC
    {"LDA", Mode::absolute, detail::label},      // AD
    {"LDX", Mode::absolute, detail::label},      // AE
    detail::bad,                                 // AF
    {"BCS", Mode::relative, detail::label},      // B0
    {"LDA", Mode::indirect_y, detail::number},   // B1
    detail::bad,                                 // B2
    detail::bad,                                 // B3
    {"LDY", Mode::zeropage_x, detail::number},   // B4
    {"LDA", Mode::zeropage_x, detail::number},   // B5
    {"LDX", Mode::zeropage_y, detail::number},   // B6
    detail::bad,                                 // B7
    {"CLV", Mode::implied, detail::number},      // B8
    {"LDA", Mode::absolute_y, detail::label},    // B9
    {"TSX", Mode::implied, detail::number},      // BA
    detail::bad,                                 // BB
    {"LDY", Mode::absolute_x, detail::label},    // BC
    {"LDA", Mode::absolute_x, detail::label},    // BD
    {"LDX", Mode::absolute_y, detail::label},    // BE
    detail::bad,                                 // BF
    {"CPY", Mode::immediate, detail::number},    // C0
    {"CMP", Mode::indirect_x, detail::number},   // C1
    detail::bad,                                 // C2
    detail::bad,                                 // C3
    {"CPY", Mode::zeropage, detail::number},     // C4
    {"CMP", Mode::zeropage, detail::number},     // C5
    {"DEC", Mode::zeropage, detail::number},     // C6
    detail::bad,                                 // C7
    {"INY", Mode::implied, detail::number},      // C8
    {"CMP", Mode::immediate, detail::number},    // C9
    {"DEX", Mode::implied, detail::number},      // CA
    detail::bad,                                 // CB
    {"CPY", Mode::absolute, detail::label},      // CC
    {"CMP", Mode::absolute, detail::label},      // CD
    {"DEC", Mode::absolute, detail::number},     // CE
    detail::bad,                                 // CF
    {"BNE", Mode::relative, detail::label},      // D0
    {"CMP", Mode::indirect_y, detail::number},   // D1
    detail::bad,                                 // D2
    detail::bad,                                 // D3
    detail::bad,                                 // D4
    {"CMP", Mode::zeropage_x, detail::number},   // D5
    {"DEC", Mode::zeropage_x, detail::number},   // D6
    detail::bad,                                 // D7
    {"CLD", Mode::implied, detail::number},      // D8
    {"CMP", Mode::absolute_y, detail::label},    // D9
    detail::bad,                                 // DA
    detail::bad,                                 // DB
    detail::bad,                                 // DC
    {"CMP", Mode::absolute_x, detail::label},    // DD
    {"DEC", Mode::absolute_x, detail::number},   // DE
    detail::bad,                                 // DF
    {"CPX", Mode::immediate, detail::number},    // E0
    {"SBC", Mode::indirect_x, detail::number},   // E1
    detail::bad,                                 // E2
    detail::bad,                                 // E3
    {"CPX", Mode::zeropage, detail::number},     // E4
    {"SBC", Mode::zeropage, detail::number},     // E5
    {"INC", Mode::zeropage, detail::number},     // E6
    detail::bad,                                 // E7
    {"INX", Mode::implied, detail::number},      // E8
    {"SBC", Mode::immediate, detail::number},    // E9
    {"NOP", Mode::implied, detail::number},      // EA
    detail::bad,                                 // EB
    {"CPX", Mode::absolute, detail::label},      // EC
    {"SBC", Mode::absolute, detail::label},      // ED
    {"INC", Mode::absolute, detail::number},     // EE
    detail::bad,                                 // EF
    {"BEQ", Mode::relative, detail::label},      // F0
    {"SBC", Mode::indirect_y, detail::number},   // F1
    detail::bad,                                 // F2
    detail::bad,                                 // F3
    detail::bad,                                 // F4
    {"SBC", Mode::zeropage_x, detail::number},   // F5
    {"INC", Mode::zeropage_x, detail::number},   // F6
    detail::bad,                                 // F7
    {"SED", Mode::implied, detail::number},      // F8
    {"SBC", Mode::absolute_y, detail::label},    // F9
    detail::bad,                                 // FA
    detail::bad,                                 // FB
    detail::bad,                                 // FC
    {"SBC", Mode::absolute_x, detail::label},    // FD
    {"INC", Mode::absolute_x, detail::number},   // FE
    detail::bad,                                 // FF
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

}  // namespace seamwalk
