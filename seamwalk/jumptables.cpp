#include "seamwalk/jumptables.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <utility>

#include "seamwalk/emulog.h"
#include "seamwalk/labelmarks.h"

namespace seamwalk {

namespace {

constexpr unsigned lda_x = 0xBD, lda_y = 0xB9, pha = 0x48, rts = 0x60, sta_zp = 0x85, sta_zp_x = 0x95,
                   jmp_absolute = 0x4C, jmp_indirect = 0x6C, asl_a = 0x0A, tax = 0xAA, tay = 0xA8, lda_immediate = 0xA9,
                   adc_immediate = 0x69;

// Whether an instruction leaves A as it was: CLC, SEC, NOP; the index
// registers' loads, moves and steps; the stores. A table by opcode, as the
// test is made at every instruction.
constexpr std::array<bool, 256> keeps_a = [] {
    constexpr std::array<unsigned char, 24> ops = {0x18, 0x38, 0xEA, 0xA2, 0xA0, 0xA6, 0xA4, 0xAE,
                                                   0xAC, 0xAA, 0xA8, 0xE8, 0xC8, 0xCA, 0x88, 0x86,
                                                   0x84, 0x8E, 0x8C, 0x8D, 0x9D, 0x99, 0x95, 0x85};
    std::array<bool, 256> keep{};
    for (unsigned char op : ops) keep[op] = true;
    return keep;
}();

// Whether an instruction moves the stack: a push or a pull, a call, a
// return, a break or TXS.
bool moves_stack(unsigned op) {
    switch (op) {
    case 0x00:
    case 0x08:
    case 0x20:
    case 0x28:
    case 0x40:
    case 0x48:
    case 0x60:
    case 0x68:
    case 0x9A: return true;
    default: return false;
    }
}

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
    // An instruction's operand, and the place of the next.
    std::uint32_t word(std::size_t p) const { return b(p + 1) | b(p + 2) << 8; }
    std::size_t next(std::size_t p) const { return p + instruction_length[b(p)]; }
    // The first of the next `most` instructions after the one at `p` that
    // `is` takes, or 0 (no instruction of a walked range is at place 0 and
    // after one).
    template <typename Is>
    std::size_t find_after(std::size_t p, int most, Is is) const {
        for (std::size_t q = next(p); most-- > 0 && code_at(q); q = next(q))
            if (is(b(q))) return q;
        return 0;
    }
    // Whether the code from `p` returns by RTS, following one JMP, before
    // it moves the stack otherwise: a jump through the addresses pushed.
    bool returns_by_rts(std::size_t p) const {
        for (int n = 0, jumps = 0; n < 32 && code_at(p); ++n) {
            const unsigned op = b(p);
            if (op == rts) return true;
            if (moves_stack(op) || op == jmp_indirect) return false;
            if (op == jmp_absolute) {
                if (++jumps > 1) return false;
                p = word(p);
            } else {
                p = next(p);
            }
        }
        return false;
    }
};

}  // namespace

std::string table_text(const Table& t) {
    std::string text = t.use == TableUse::rts            ? "jump table through RTS"
                       : t.use == TableUse::jmp_indirect ? "jump table through JMP (zp)"
                       : t.use == TableUse::pointer      ? "pointer table read through zero page"
                                                         : "table of the hints";
    // No colon: xa takes one before a number for the end of a statement,
    // in a comment too.
    text += ", " + std::to_string(t.entries) + (t.entries == 1 ? " entry, " : " entries, ");
    text += t.layout == TableLayout::split   ? "low and high bytes apart"
            : t.layout == TableLayout::words ? "words"
                                             : "words in records of " + std::to_string(t.stride) + " bytes";
    if (t.use == TableUse::rts) text += ", each one less than its target";
    return text;
}

void JumpTables::add(std::uint32_t place, std::uint32_t target, Entry entry, bool immediate, bool jump) {
    bytes_.push_back({place, target, entry, immediate, jump});
    bits_[place / 64] |= std::uint64_t{1} << (place % 64);
}

void JumpTables::find(LabelMarks& marks, const unsigned char* g, const unsigned char* c, std::size_t from,
                      std::size_t walked, bool reads, bool detect, std::span<const Hints::Table> hinted,
                      std::span<const std::uint32_t> pointers) {
    for (const TableByte& b : bytes_) bits_[b.place / 64] = 0;
    bytes_.clear();
    tables_.clear();
    const Piece x{marks, g, c, from, std::min(walked, std::size_t{piece_size})};
    std::vector<std::uint32_t> targets;
    // A table's entries from `low` and `high` on, `stride` bytes apart:
    // while both bytes are data bytes of the range that no other table
    // holds, no label but the first entry's stands at either, the bytes
    // apart do not meet the other table, and the address they make (plus
    // one through RTS) starts an item of the range, run by the log or not.
    // A hint's table (`given` entries, or 0) has just those, but for an
    // entry whose target starts no item, which is left as it is.
    const auto table = [&](std::uint32_t low, std::uint32_t high, TableUse use, TableLayout layout,
                           std::uint32_t stride, std::uint32_t given = 0, bool less_one = false) {
        less_one = less_one || use == TableUse::rts;
        const bool jump = use == TableUse::rts || use == TableUse::jmp_indirect || (given != 0 && less_one);
        std::uint32_t entries = 0;
        for (std::uint32_t n = 0; given == 0 || n < given; ++n) {
            const std::uint32_t l = low + n * stride, h = high + n * stride;
            if (l >= piece_size || h >= piece_size || !x.data_byte_at(l) || !x.data_byte_at(h)) break;
            if (holds(l) || holds(h)) break;
            if (given == 0 && n > 0 && (x.labelled(l) || x.labelled(h))) break;
            if (given == 0 && n > 0 && layout == TableLayout::split && (l == high || h == low)) break;
            const std::uint32_t target = ((x.b(h) << 8 | x.b(l)) + (less_one ? 1u : 0u)) & 0xFFFF;
            if (!x.in(target) || !marks.starts_at(target)) {
                if (given == 0) break;
                continue;
            }
            add(l, target, less_one ? Entry::low_less_one : Entry::low, false, jump);
            add(h, target, less_one ? Entry::high_less_one : Entry::high, false, jump);
            targets.push_back(target);
            ++entries;
        }
        if (entries > 0) tables_.push_back({std::min(low, high), entries, use, layout, stride});
    };
    for (const Hints::Table& t : hinted) {
        const bool words = t.high == t.low + 1;
        table(t.low, t.high, t.less_one ? TableUse::rts : TableUse::hinted,
              words ? TableLayout::words : TableLayout::split, words ? 2 : 1, t.entries, t.less_one);
    }
    // Two byte tables, or words when the high bytes follow the low ones,
    // in records as large as the index was shifted for.
    const auto tables = [&](std::uint32_t low, std::uint32_t high, TableUse use, unsigned shift) {
        if (high != low + 1) return table(low, high, use, TableLayout::split, 1);
        const std::uint32_t stride = std::max(2u, 1u << shift);
        table(low, high, use, stride == 2 ? TableLayout::words : TableLayout::records, stride);
    };
    // The zero-page pointers that code reads through, looked for once a
    // store to one is seen: 1 read through as a pointer, 2 jumped through.
    std::array<unsigned char, 256> through{};
    bool through_found = false;
    const auto find_through = [&] {
        through_found = true;
        for (std::size_t p = x.from; p < x.walked; p = x.code_at(p) ? x.next(p) : p + 1) {
            if (!x.code_at(p)) continue;
            const unsigned op = x.b(p);
            // Every opcode x1 reads through (zp,x) or (zp),y.
            if ((op & 0x0F) == 0x01) through[x.b(p + 1)] |= 1;
            if (op == jmp_indirect && x.b(p + 2) == 0) through[x.b(p + 1)] |= 2;
        }
    };
    // How far the index was shifted before TAX or TAY: a table of records
    // of 2^shift bytes.
    unsigned shift_run = 0, shift_x = 0, shift_y = 0;
    // Within one straight run of code: the immediate that A holds (the
    // place of its LDA, or of an ADC with no LDA before it: a base plus an
    // offset), and the stores of such immediates to zero page.
    struct Stored {
        unsigned zp, store;
        std::size_t immediate;
        unsigned value;
    };
    std::vector<Stored> stored;
    std::vector<std::pair<const Stored, const Stored>> halves;  // low, high
    std::size_t run_next = 0, immediate = 0;
    unsigned immediate_value = 0;
    for (std::size_t p = detect ? x.from : x.walked; p < x.walked; p = x.code_at(p) ? x.next(p) : p + 1) {
        if (!x.code_at(p)) continue;
        const unsigned op = x.b(p);
        if (p != run_next || x.labelled(p)) {
            stored.clear();
            immediate = 0;
        }
        run_next = x.next(p);
        if (op == lda_immediate || (op == adc_immediate && (immediate == 0 || x.b(immediate) != lda_immediate))) {
            immediate = p;
            immediate_value = x.b(p + 1);
        } else if ((op == sta_zp || op == sta_zp_x) && immediate != 0) {
            const Stored s{x.b(p + 1), op, immediate, immediate_value};
            for (const Stored& t : stored) {
                if (t.store != op || t.immediate == immediate) continue;
                if (t.zp + 1 == s.zp) halves.emplace_back(t, s);
                if (s.zp + 1 == t.zp) halves.emplace_back(s, t);
            }
            // The two halves are stored near each other: the last few
            // stores are enough, and a long run of code costs no more.
            if (stored.size() == 4) stored.erase(stored.begin());
            stored.push_back(s);
        } else if (op != adc_immediate && !keeps_a[op]) {
            immediate = 0;
        }
        if (op == asl_a) {
            ++shift_run;
            continue;
        }
        if (op == tax || op == tay) (op == tax ? shift_x : shift_y) = std::min(shift_run, 4u);
        shift_run = 0;
        if (op != lda_x && op != lda_y) continue;
        const unsigned shift = op == lda_x ? shift_x : shift_y;
        const auto is = [](unsigned want) { return [want](unsigned o) { return o == want; }; };
        // lda hi,x / pha / lda lo,x / pha, then RTS (at once, or through a
        // JMP to code that ends in it): the high byte is pushed first, RTS
        // takes the low one first and goes one past the address.
        if (const std::size_t push = x.find_after(p, 1, is(pha))) {
            const std::size_t second = x.find_after(push, 1, is(op));
            const std::size_t push2 = second ? x.find_after(second, 1, is(pha)) : 0;
            if (push2 && x.code_at(x.next(push2)) && x.returns_by_rts(x.next(push2)))
                tables(x.word(second), x.word(p), TableUse::rts, shift);
            continue;
        }
        // lda a,x / sta zp / lda b,x / sta zp+1, in either order of the two
        // bytes, into zp or zp,x, up to two other instructions between
        // each, where the code reads through zp.
        const std::size_t store = x.find_after(p, 3, [](unsigned o) { return o == sta_zp || o == sta_zp_x; });
        const std::size_t second = store ? x.find_after(store, 3, is(op)) : 0;
        const std::size_t store2 = second ? x.find_after(second, 3, is(x.b(store))) : 0;
        if (!store2) continue;
        const unsigned first_zp = x.b(store + 1), second_zp = x.b(store2 + 1);
        std::uint32_t low = x.word(p), high = x.word(second);
        unsigned pointer = first_zp;
        if (first_zp == ((second_zp + 1) & 0xFF)) {
            std::swap(low, high);
            pointer = second_zp;
        } else if (second_zp != ((first_zp + 1) & 0xFF)) {
            continue;
        }
        if (!through_found) find_through();
        if (through[pointer] == 0) continue;
        tables(low, high, (through[pointer] & 2) ? TableUse::jmp_indirect : TableUse::pointer, shift);
    }
    // Two immediates that make an address in a pointer the code reads
    // through, where the log saw that address read or run.
    for (const auto& [low, high] : halves) {
        const std::uint32_t target = high.value << 8 | low.value;
        if (!x.in(target) || !marks.starts_at(target)) continue;
        if (reads && (c[target - x.from] & (0x01 | read_bit)) == 0) continue;
        if (!through_found) find_through();
        if (through[low.zp] == 0 || holds(low.immediate) || holds(high.immediate)) continue;
        add(static_cast<std::uint32_t>(low.immediate), target, Entry::low, true);
        add(static_cast<std::uint32_t>(high.immediate), target, Entry::high, true);
        targets.push_back(target);
    }
    // A hint's two immediates: the one at its place and the next, the low
    // half the one stored to the lower zero-page byte (else the first).
    const auto is_immediate = [](unsigned o) { return o == lda_immediate || o == adc_immediate; };
    const auto is_store = [](unsigned o) { return o == sta_zp || o == sta_zp_x; };
    for (std::uint32_t p : pointers) {
        if (!x.code_at(p) || !is_immediate(x.b(p))) continue;
        const std::size_t q = x.find_after(p, 8, is_immediate);
        if (!q) continue;
        const std::size_t store_p = x.find_after(p, 4, is_store), store_q = x.find_after(q, 4, is_store);
        const bool swapped = store_p && store_q && x.b(store_q + 1) + 1 == x.b(store_p + 1);
        const std::size_t low = swapped ? q : p, high = swapped ? p : q;
        const std::uint32_t target = x.b(high + 1) << 8 | x.b(low + 1);
        if (!x.in(target) || !marks.starts_at(target) || holds(low) || holds(high)) continue;
        add(static_cast<std::uint32_t>(low), target, Entry::low, true);
        add(static_cast<std::uint32_t>(high), target, Entry::high, true);
        targets.push_back(target);
    }
    std::sort(bytes_.begin(), bytes_.end(), [](const TableByte& l, const TableByte& r) { return l.place < r.place; });
    std::sort(tables_.begin(), tables_.end(), [](const Table& l, const Table& r) { return l.place < r.place; });
    for (std::uint32_t target : targets) marks.label(target);
}

void JumpTables::add_followed(const std::vector<std::uint64_t>& places) {
    for (std::size_t w = 0; w < places.size(); ++w)
        for (std::uint64_t bits = places[w]; bits != 0; bits &= bits - 1) {
            const auto place = static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
            if (holds(place)) continue;
            bytes_.push_back({place, 0, Entry::low, false, false, true});
            bits_[place / 64] |= std::uint64_t{1} << (place % 64);
        }
    std::sort(bytes_.begin(), bytes_.end(), [](const TableByte& l, const TableByte& r) { return l.place < r.place; });
}

const Table* JumpTables::starting_at(std::size_t place) const {
    const auto it = std::lower_bound(tables_.begin(), tables_.end(), place,
                                     [](const Table& t, std::size_t p) { return t.place < p; });
    return it != tables_.end() && it->place == place ? &*it : nullptr;
}

const TableByte* JumpTables::at(std::size_t place) const {
    const auto it = std::lower_bound(bytes_.begin(), bytes_.end(), place,
                                     [](const TableByte& b, std::size_t p) { return b.place < p; });
    return it != bytes_.end() && it->place == place ? &*it : nullptr;
}

}  // namespace seamwalk
