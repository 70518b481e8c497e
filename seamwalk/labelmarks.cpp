#include "seamwalk/labelmarks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/hexpairs.h"
#include "seamwalk/linetable.h"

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
    count_ = 0;
}

std::size_t LabelMarks::mark(const unsigned char* g, const unsigned char* c, std::size_t last, std::uint32_t address) {
    std::uint64_t* const starts = starts_.data() + 1;
    std::uint64_t* const found = references_.data();
    const std::uint32_t place = address & 0xFFFF;
    std::size_t n = count_;
    std::size_t i = 0;
    while (i < last) {
        const std::uint32_t at = place + static_cast<std::uint32_t>(i);
        starts[at / 64] |= std::uint64_t{1} << (at % 64);
        const unsigned first = g[i], flag = c[i];
        // Data refers to nothing. The branch is guessed wrong only between
        // runs, and spares a data item all that follows.
        if ((flag & 0x01) == 0) {
            i += 1 + ((flag >> 7) & 1);
            continue;
        }
        const std::size_t length = instruction_length[first];
        const Refers refers = opcode_refers[first];
        const std::uint32_t branch =
            at + static_cast<std::uint32_t>(length) + static_cast<std::uint32_t>(static_cast<std::int8_t>(g[i + 1]));
        const std::uint32_t absolute = static_cast<std::uint32_t>(g[i + 1] | g[i + 2] << 8);
        // Picked by a mask, and kept or not by the count (see
        // linewriter.cpp).
        const std::uint32_t pick = 0u - static_cast<std::uint32_t>(refers == Refers::branch);
        found[n] = reference(at, (branch & pick) | (absolute & ~pick));
        n += static_cast<std::size_t>(refers != Refers::none);
        i += length;
    }
    count_ = n;
    return i;
}

bool LabelMarks::target_below(std::size_t place) const {
    for (std::size_t k = 0; k < count_; ++k)
        if (target_of(references_[k]) < place) return true;
    return false;
}

void LabelMarks::finish(std::size_t from, std::size_t walked) {
    std::uint64_t* const t = labelled_.data() + 1;
    const std::uint64_t* const s = starts_.data() + 1;
    // The targets in the walked range; a branch out of the piece, or below
    // it, names no place of it. Each reference names its target's item
    // when the target is in that range and the item starts in this piece:
    // its text is worked out here, in place of the reference, and the line
    // writer takes them in turn.
    for (std::size_t k = 0; k < count_; ++k) {
        const std::uint32_t target = target_of(references_[k]);
        const bool walked_target = (target >= from) & (target < walked) & (target < piece_size);
        if (walked_target) t[target / 64] |= std::uint64_t{1} << (target % 64);
        const std::uint32_t place = target & 0xFFFF;
        const std::uint32_t back = back_to_start(s, place);
        const std::uint32_t start = target - back;
        const std::uint64_t text = digit_pair(kit::upper_hex, start >> 8) | digit_pair(kit::upper_hex, start) << 16 |
                                   std::uint64_t{'+' | ('0' + back) << 8} << 32;
        const std::uint64_t length = 4 + 2 * (back != 0);
        references_[k] = (walked_target & (back <= place)) ? text | length << 56 : 0;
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
    written_ = 0;
}

}  // namespace seamwalk
