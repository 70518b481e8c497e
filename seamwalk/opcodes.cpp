#include "seamwalk/opcodes.h"

#include <cstring>

#include "seamwalk/hexfmt.h"
#include "seamwalk/seamwalk.h"

namespace seamwalk {

namespace {

// Each opcode's text around its operand, laid out ahead of time so that a
// line takes fixed-size copies instead of a walk through its mode: the walk
// took 1.45 times as long in listing mode (bench/seamwalk.sh, 16 MiB).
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

}  // namespace

std::size_t format_instruction(char* text, std::uint8_t opcode, std::uint8_t lo, std::uint8_t hi, std::uint32_t next,
                               Letters letters) {
    const auto style = static_cast<std::size_t>(letters);
    const Pattern& pattern = patterns[style][opcode];
    std::memcpy(text, pattern.head, sizeof pattern.head);
    char* p = text + pattern.head_length;
    // Every operand form is worked out and the mode's is picked by index,
    // not branched to: on real code the form changes from one instruction to
    // the next too often for a branch to be guessed. A switch on the operand
    // took a tenth longer in both modes (bench/seamwalk.sh, 16 MiB).
    const auto word = static_cast<std::uint32_t>(lo | hi << 8);
    // The displacement is signed and the sum is not cut to 16 bits: a branch
    // near either end of a bank shows where it really lands.
    const std::uint32_t target = next + static_cast<std::uint32_t>(static_cast<std::int8_t>(lo));
    const std::uint32_t values[] = {0, lo, word, target};
    const std::uint32_t value = values[static_cast<std::size_t>(pattern.operand)];
    char* end = put_hex(p, value, pattern.digits, *digit_pairs[style]);
    p = pattern.digits != 0 ? end : p;
    std::memcpy(p, pattern.tail, sizeof pattern.tail);
    return static_cast<std::size_t>(p - text) + pattern.tail_length;
}

}  // namespace seamwalk
