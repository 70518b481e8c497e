#include "opcodes.h"

#include <cstring>

#include "hexfmt.h"

namespace seamwalk {

namespace {

// Each opcode's text around its operand, laid out ahead of time so that a
// line takes fixed-size copies instead of a walk through its mode.
struct Pattern {
    char head[8];
    char tail[4];
    std::uint8_t head_length;
    std::uint8_t tail_length;
    Operand operand;
    std::uint8_t digits;  // at least; 0 when there is no operand
};

constexpr std::array<Pattern, 256> patterns = [] {
    std::array<Pattern, 256> all{};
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
    }
    return all;
}();

}  // namespace

std::size_t format_instruction(char* text, std::uint8_t opcode, std::uint8_t lo, std::uint8_t hi,
                               std::uint32_t next) {
    const Pattern& pattern = patterns[opcode];
    std::memcpy(text, pattern.head, sizeof pattern.head);
    char* p = text + pattern.head_length;
    // Every operand form is worked out and the mode's is picked by index,
    // not branched to: on real code the form changes from one instruction to
    // the next too often for a branch to be guessed.
    const auto word = static_cast<std::uint32_t>(lo | hi << 8);
    // The displacement is signed and the sum is not cut to 16 bits: a branch
    // near either end of a bank shows where it really lands.
    const std::uint32_t target = next + static_cast<std::uint32_t>(static_cast<std::int8_t>(lo));
    const std::uint32_t values[] = {0, lo, word, target};
    const std::uint32_t value = values[static_cast<std::size_t>(pattern.operand)];
    char* end = put_hex(p, value, pattern.digits);
    p = pattern.digits != 0 ? end : p;
    std::memcpy(p, pattern.tail, sizeof pattern.tail);
    return static_cast<std::size_t>(p - text) + pattern.tail_length;
}

}  // namespace seamwalk
