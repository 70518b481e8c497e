#include "seamwalk/jumptables.h"

#include <algorithm>

#include "seamwalk/labelmarks.h"

namespace seamwalk {

namespace {

constexpr unsigned lda_x = 0xBD, lda_y = 0xB9, pha = 0x48, rts = 0x60, sta_zp = 0x85, jmp_indirect = 0x6C;

// The piece's bytes and flags by place, from `from` on.
struct Piece {
    const LabelMarks& marks;
    const unsigned char* g;
    const unsigned char* c;
    std::size_t from, walked;
    bool in(std::size_t p) const { return p >= from && p < walked; }
    unsigned b(std::size_t p) const { return g[p - from]; }
    bool code_at(std::size_t p) const { return in(p) && marks.starts_at(p) && (c[p - from] & 0x01); }
    bool data_byte_at(std::size_t p) const { return in(p) && marks.starts_at(p) && (c[p - from] & 0x81) == 0; }
    bool labelled(std::size_t p) const { return (marks.labelled()[p / 64] >> (p % 64) & 1) != 0; }
    // An instruction's operand.
    std::uint32_t word(std::size_t p) const { return b(p + 1) | b(p + 2) << 8; }
};

}  // namespace

void JumpTables::add(std::uint32_t place, std::uint32_t target, Entry entry) {
    bytes_.push_back({place, target, entry});
    bits_[place / 64] |= std::uint64_t{1} << (place % 64);
}

void JumpTables::find(LabelMarks& marks, const unsigned char* g, const unsigned char* c, std::size_t from,
                      std::size_t walked) {
    for (const TableByte& b : bytes_) bits_[b.place / 64] = 0;
    bytes_.clear();
    const Piece x{marks, g, c, from, std::min(walked, std::size_t{piece_size})};
    std::vector<std::uint32_t> targets;
    // The tables of high and low bytes from `high` and `low` on: entry by
    // entry while both bytes are data bytes of the range, no label but the
    // first's stands at either, neither meets the other table, and the
    // address they make (plus one through RTS) starts an instruction.
    const auto split = [&](std::uint32_t high, std::uint32_t low, bool less_one) {
        for (std::uint32_t i = 0;; ++i) {
            const std::uint32_t h = high + i, l = low + i;
            if (h >= piece_size || l >= piece_size || !x.data_byte_at(h) || !x.data_byte_at(l)) return;
            if (i > 0 && (x.labelled(h) || x.labelled(l) || h == low || l == high || holds(h) || holds(l))) return;
            const std::uint32_t target = ((x.b(h) << 8 | x.b(l)) + (less_one ? 1u : 0u)) & 0xFFFF;
            if (!x.code_at(target)) return;
            add(h, target, less_one ? Entry::high_less_one : Entry::high);
            add(l, target, less_one ? Entry::low_less_one : Entry::low);
            targets.push_back(target);
        }
    };
    for (std::size_t p = x.from; p + 12 < x.walked; ++p) {
        if (!x.code_at(p) || (x.b(p) != lda_x && x.b(p) != lda_y)) continue;
        const unsigned op = x.b(p);
        // lda hi,x / pha / lda lo,x / pha / rts: the high byte is pushed
        // first, RTS takes the low one first and goes one past the address.
        if (x.code_at(p + 3) && x.b(p + 3) == pha && x.code_at(p + 4) && x.b(p + 4) == op && x.code_at(p + 7) &&
            x.b(p + 7) == pha && x.code_at(p + 8) && x.b(p + 8) == rts) {
            split(x.word(p), x.word(p + 4), true);
            continue;
        }
        // lda a,x / sta zp / lda b,x / sta zp+1 / jmp (zp), in either order
        // of the two bytes.
        if (x.code_at(p + 3) && x.b(p + 3) == sta_zp && x.code_at(p + 5) && x.b(p + 5) == op && x.code_at(p + 8) &&
            x.b(p + 8) == sta_zp && x.code_at(p + 10) && x.b(p + 10) == jmp_indirect && x.b(p + 12) == 0) {
            const unsigned first = x.b(p + 4), second = x.b(p + 9), pointer = x.b(p + 11);
            const std::uint32_t a = x.word(p), b = x.word(p + 5);
            if (first == pointer && second == pointer + 1 && b == a + 1) {
                // One table of words: the low bytes at even distances.
                for (std::uint32_t i = 0;; i += 2) {
                    const std::uint32_t l = a + i;
                    if (l + 1 >= piece_size || !x.data_byte_at(l) || !x.data_byte_at(l + 1)) break;
                    if (i > 0 && (x.labelled(l) || x.labelled(l + 1) || holds(l) || holds(l + 1))) break;
                    const std::uint32_t target = static_cast<std::uint32_t>(x.b(l) | x.b(l + 1) << 8);
                    if (!x.code_at(target)) break;
                    add(l, target, Entry::low);
                    add(l + 1, target, Entry::high);
                    targets.push_back(target);
                }
            } else if (first == pointer && second == pointer + 1) {
                split(b, a, false);
            } else if (first == pointer + 1 && second == pointer) {
                split(a, b, false);
            }
        }
    }
    std::sort(bytes_.begin(), bytes_.end(), [](const TableByte& l, const TableByte& r) { return l.place < r.place; });
    for (std::uint32_t target : targets) marks.label(target);
}

const TableByte* JumpTables::at(std::size_t place) const {
    const auto it = std::lower_bound(bytes_.begin(), bytes_.end(), place,
                                     [](const TableByte& b, std::size_t p) { return b.place < p; });
    return it != bytes_.end() && it->place == place ? &*it : nullptr;
}

}  // namespace seamwalk
