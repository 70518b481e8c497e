#pragma once

// The label marks of one 64 KiB piece, a bit per byte by its place in the
// piece (its address's low 16 bits): where each item starts, and which
// items hold a target. An instruction's targets lie in its own piece, and
// the item that holds one starts at most two bytes before it, so a piece's
// marks are whole once its own items are marked.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "seamwalk/item.h"
#include "seamwalk/jumptables.h"
#include "seamwalk/names.h"

namespace seamwalk {

class LabelMarks {
public:
    // Forgets the marks of the piece before.
    void clear();

    // Marks the items that start below `last` in `g` (the ROM's bytes, two
    // more than that held) and `c` (their flags), the first at `address`;
    // gives the index past the last. What each instruction refers to is
    // kept for finish(), and with `word_refs`, what each data word refers to.
    std::size_t mark(const unsigned char* g, const unsigned char* c, std::size_t last, std::uint32_t address,
                     bool word_refs);
    // After mark(): marks the items from index `from` (an item's start) up
    // to `last` again, their flags changed; gives the index past the last.
    std::size_t mark_again(const unsigned char* g, const unsigned char* c, std::size_t from, std::size_t last,
                           std::uint32_t address, bool word_refs);
    // Before finish(): whether an item starts at `place`.
    bool started(std::size_t place) const { return start_bytes_[place] != 0; }
    // After mark(): the `count` data words from `address` on, whose bytes
    // `g` holds, refer too (the vectors, where words are not marked
    // otherwise).
    void refer_words(const unsigned char* g, std::size_t count, std::uint32_t address);
    // Before finish(): the place of the item that holds `place`, or
    // piece_size where none of this piece does.
    std::size_t item_at(std::size_t place) const;
    // The names of the piece's items other than Lxxxx, given before
    // finish().
    ItemNames& item_names() { return item_names_; }
    const ItemNames& item_names() const { return item_names_; }
    // The piece's jump tables, found once it is finished.
    JumpTables& tables() { return tables_; }
    const JumpTables& tables() const { return tables_; }

    // Before finish(): gives a label line to each item that holds a byte
    // whose flag in `c` has `bit` set, of the `last` bytes from `address`
    // on in this piece. An emulator's log marks so where a jump landed or a
    // call entered, which no instruction of the range need name.
    void mark_landings(const unsigned char* c, std::size_t last, std::uint32_t address, unsigned char bit);

    // Before finish(): whether a target lies below `place`, in bytes that
    // the last item of the piece before may hold.
    bool target_below(std::size_t place) const;
    // Gives the item at `place` a label line: it holds a target of the
    // piece after.
    void label(std::size_t place) { labelled_[1 + place / 64] |= std::uint64_t{1} << (place % 64); }

    // Once every item of the piece is marked, the walked range in it being
    // the places from `from` up to `walked` (at most piece_size + 2): marks
    // the items that hold a target in that range, and works out how each
    // instruction names its target. `c` holds the flags of the walked
    // range.
    void finish(std::size_t from, std::size_t walked, const unsigned char* c);

    // Once finished: adds to `targets`, lowest first, the places of the
    // walked range that a branch, JMP or JSR leads to and that lie in data,
    // each as an address of the piece that starts at `base`.
    void jumps_into_data(std::uint32_t base, std::vector<std::uint32_t>& targets) const;
    bool any_jumps_into_data() const { return any_data_jumps_; }
    // Whether such a place lies among the `length` from `place` on.
    bool jumped_into_data(std::size_t place, std::size_t length) const {
        for (std::size_t k = place; k < place + length; ++k)
            if ((data_jumps_[k / 64] >> (k % 64) & 1) != 0) return true;
        return false;
    }

    // Whether an item starts at `place`.
    bool starts_at(std::size_t place) const { return (starts_[1 + place / 64] >> (place % 64) & 1) != 0; }
    // The items that hold a target, a bit per place; a word of zeros before
    // the first and some after, for the looks past either end.
    const std::uint64_t* labelled() const { return labelled_.data() + 1; }
    // Once finished, for each instruction that refers, in turn: 0 when its
    // operand stays a number, else the text of its label after the
    // piece's head ("L" and the digits above the low four), the low four
    // digits and, when the target lies past the item's start, "+" and how
    // far (or, for a word one below an item, "-1"), with the length of that
    // text in the top byte; or, for an item with a name of item_names(),
    // special_name with the item's place, the distance in bits 16 to 19 and
    // the "-1" in bit 20; so that the line
    // writer's lines wait on no look of their own at the marks. The line
    // writer takes them in turn from written() on and moves it past those
    // it has taken.
    const std::uint64_t* names() const { return references_.data(); }
    std::size_t& written() { return written_; }
    static constexpr std::uint64_t special_name = std::uint64_t{1} << 63;

private:
    template <bool word_refs>
    std::size_t mark_walk(const unsigned char* g, const unsigned char* c, std::size_t last, std::uint32_t address);
    // In finish(): whether a word's `target`, `back` bytes into its item,
    // is one below the next item's start, as a return address is.
    [[gnu::noinline, gnu::cold]] bool return_address(std::uint32_t target, std::uint32_t back,
                                                     std::size_t walked) const;
    static constexpr std::size_t words = piece_size / 64 + 4;
    // A byte per place, 1 where an item starts, as mark() leaves them;
    // finish() makes the bits of starts_ of them.
    std::array<unsigned char, piece_size> start_bytes_{};
    std::array<std::uint64_t, words> starts_{};
    std::array<std::uint64_t, words> labelled_{};
    std::array<std::uint64_t, words> data_jumps_{};
    bool any_data_jumps_ = false;
    ItemNames item_names_;
    JumpTables tables_;
    // Each instruction that refers, by its place (the low 17 bits), its
    // kind (jumps, words) and its target's place (the high 32: a place of
    // the piece, or past it for a branch out of it).
    static constexpr std::uint32_t jumps = 1u << 24, word = 1u << 25;
    static std::uint64_t reference(std::uint32_t source, std::uint32_t target) {
        return source | std::uint64_t{target} << 32;
    }
    static std::uint32_t target_of(std::uint64_t reference) { return static_cast<std::uint32_t>(reference >> 32); }
    // Room for one per two places, and for the spare room of each of the
    // walks side by side (labelmarks.cpp). Not set at the start: only the
    // references found are read, and the one past them, which finish()
    // clears, so the pages that a piece's references do not reach are
    // never touched (walk.cpp makes the marks for overwriting).
    std::array<std::uint64_t, piece_size / 2 + item_most + 256> references_;
    std::size_t count_ = 0;
    std::size_t written_ = 0;
};

// How far back from place `o` the item that holds it starts, from the start
// marks: 0, 1 or 2 in the walked range; more where no item of the piece
// holds it. On a little-endian machine the marks of the eight bytes up to
// o's are read as one word, and the distance is its leading zeros.
inline std::uint32_t back_to_start(const std::uint64_t* starts, std::uint32_t o) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t window;
        std::memcpy(&window, reinterpret_cast<const unsigned char*>(starts) + o / 8 - 7, sizeof window);
        return static_cast<std::uint32_t>(std::countl_zero(window << (7 - o % 8) | 1));
    } else {
        // By arithmetic, not "?:" (see linewriter.cpp).
        // Counted from the word of zeros before place 0, so that o - 2 stays
        // above it.
        const auto test = [starts](std::uint32_t i) -> std::uint32_t {
            return static_cast<std::uint32_t>((starts - 1)[i / 64] >> (i % 64) & 1);
        };
        const std::uint32_t at_start = test(o + 64), second = test(o + 63), third = test(o + 62);
        return (1 - at_start) * (1 + (1 - second) * (1 + 61 * (1 - third)));
    }
}

// The first place from `from` on, and below `to`, of an item that holds a
// target; `to` when there is none.
inline std::size_t next_labelled(const std::uint64_t* labelled, std::size_t from, std::size_t to) {
    if (from >= to) return to;
    std::size_t k = from / 64;
    std::uint64_t w = labelled[k] & (~std::uint64_t{0} << (from % 64));
    while (w == 0) {
        if (++k * 64 >= to) return to;
        w = labelled[k];
    }
    const std::size_t at = k * 64 + static_cast<std::size_t>(std::countr_zero(w));
    return at < to ? at : to;
}

}  // namespace seamwalk
