#include "opcodes.h"

#include <cstring>

#include "hexfmt.h"
#include "seamwalk.h"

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
static_assert([] {
    for (const Pattern& p : patterns[0])
        if (p.head_length + 8u + sizeof p.tail > text_room || sizeof p.head > text_room) return false;
    return true;
}(), "text_room holds every store of format_instruction");

}  // namespace

std::size_t format_instruction(char* text, std::uint8_t opcode, std::uint8_t lo, std::uint8_t hi,
                               std::uint32_t next, Letters letters) {
    const auto style = static_cast<std::size_t>(letters);
    const Pattern& pattern = patterns[style][opcode];
    std::memcpy(text, pattern.head, sizeof pattern.head);
    char* p = text + pattern.head_length;
    switch (pattern.operand) {
    case Operand::none: break;
    case Operand::byte: p = put_hex(p, lo, 2, *digit_pairs[style]); break;
    case Operand::word: p = put_hex(p, static_cast<std::uint32_t>(lo | hi << 8), 4, *digit_pairs[style]); break;
    case Operand::target:
        // The displacement is signed and the sum is not cut to 16 bits: a
        // branch near either end of a bank shows where it really lands.
        p = put_hex(p, next + static_cast<std::uint32_t>(static_cast<std::int8_t>(lo)), 4, *digit_pairs[style]);
        break;
    }
    std::memcpy(p, pattern.tail, sizeof pattern.tail);
    return static_cast<std::size_t>(p - text) + pattern.tail_length;
}

}  // namespace seamwalk
