#include "seamwalk/labelmarks.h"

#include <algorithm>

namespace seamwalk {

namespace {

// What the marks need of an opcode: whether its operand is a branch's
// displacement or an address that may be a target.
enum class Refers : std::uint8_t { none, branch, absolute };

constexpr std::array<Refers, 256> opcode_refers = [] {
    std::array<Refers, 256> all{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Op& op = opcodes[i];
        if (op.label == Label::label)
            all[i] = form(op.mode).operand == Operand::target ? Refers::branch : Refers::absolute;
    }
    return all;
}();

}  // namespace

void LabelMarks::clear() {
    starts_.fill(0);
    labelled_.fill(0);
}

std::size_t LabelMarks::mark(const unsigned char* g, const unsigned char* c, std::size_t last,
                             std::uint32_t address) {
    std::uint64_t* const starts = starts_.data() + 1;
    std::uint16_t* const found = found_.data();
    const std::uint32_t place = address & 0xFFFF;
    std::size_t i = 0;
    while (i < last) {
        const std::size_t stop = std::min(last, i + stretch);
        // The targets gathered without a branch, since whether an item
        // refers changes too often for one to be guessed, and marked after
        // the stretch.
        std::size_t n = 0;
        while (i < stop) {
            const std::uint32_t at = place + static_cast<std::uint32_t>(i);
            starts[at / 64] |= std::uint64_t{1} << (at % 64);
            const unsigned first = g[i], flag = c[i];
            // Data refers to nothing. The branch is guessed wrong only
            // between runs, and spares a data item all that follows.
            if ((flag & 0x01) == 0) {
                i += 1 + ((flag >> 7) & 1);
                continue;
            }
            const std::size_t length = instruction_length[first];
            const Refers refers = opcode_refers[first];
            const std::uint32_t branch = at + static_cast<std::uint32_t>(length) +
                                         static_cast<std::uint32_t>(static_cast<std::int8_t>(g[i + 1]));
            const std::uint32_t absolute = static_cast<std::uint32_t>(g[i + 1] | g[i + 2] << 8);
            const bool is_branch = refers == Refers::branch;
            // Picked by a mask (see linewriter.cpp).
            const std::uint32_t pick = 0u - static_cast<std::uint32_t>(is_branch);
            const std::uint32_t target = (branch & pick) | (absolute & ~pick);
            found[n] = static_cast<std::uint16_t>(target);
            // A branch out of the piece, or below it, names no place of it.
            n += static_cast<std::size_t>((refers != Refers::none) & (!is_branch | (target < piece_size)));
            i += length;
        }
        std::uint64_t* const targets = labelled_.data() + 1;
        for (std::size_t k = 0; k < n; ++k) targets[found[k] / 64] |= std::uint64_t{1} << (found[k] % 64);
    }
    return i;
}

void LabelMarks::finish(std::size_t walked) {
    std::uint64_t* const t = labelled_.data() + 1;
    const std::uint64_t* const s = starts_.data() + 1;
    if (walked < piece_size) {
        t[walked / 64] &= (std::uint64_t{1} << (walked % 64)) - 1;
        std::fill(t + walked / 64 + 1, t + piece_size / 64, 0);
    }
    // An item starting at a place holds the target there, at the place
    // after it when that starts no item, and at the one after that when
    // neither does. Each word is worked out from itself and the next, which
    // is still as the targets left it.
    for (std::size_t i = 0; i < piece_size / 64; ++i) {
        const std::uint64_t t1 = t[i] >> 1 | t[i + 1] << 63, t2 = t[i] >> 2 | t[i + 1] << 62;
        const std::uint64_t s1 = s[i] >> 1 | s[i + 1] << 63, s2 = s[i] >> 2 | s[i + 1] << 62;
        t[i] = s[i] & (t[i] | (t1 & ~s1) | (t2 & ~s1 & ~s2));
    }
}

}  // namespace seamwalk
