#include "seamwalk/labelmarks.h"

#include <algorithm>
#include <array>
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

// Whether the target is where the code goes on: a branch's, JMP's or JSR's.
constexpr bool opcode_jumps(unsigned opcode) {
    return opcode_refers[opcode] == Refers::branch || opcode == 0x4C || opcode == 0x20;
}

// The same as a table: the test put together by "||" was branched on, and
// guessed wrong as the opcodes came.
constexpr auto opcode_jumps_table = [] {
    std::array<bool, 256> all{};
    for (unsigned i = 0; i < all.size(); ++i) all[i] = opcode_jumps(i);
    return all;
}();

// A raw reference of a data word, as mark() keeps it.
constexpr std::uint64_t raw_word = std::uint64_t{1} << 62;

}  // namespace

void LabelMarks::clear() {
    start_bytes_.fill(0);
    labelled_.fill(0);
    data_jumps_.fill(0);
    any_data_jumps_ = false;
    item_names_.clear();
    count_ = 0;
}

namespace {

// One walk from item to item while marking: the index of its next item, and
// the count of the references it has found.
struct Chain {
    std::size_t i;
    std::size_t n;
};

// Marks the item at c.i: only what the walk needs, a byte per start, not a
// bit, which would wait for the store of the item before in the same word,
// and an instruction's bytes as they are, kept or not by the count; the
// targets are worked out later, for the instructions that refer only.
template <bool word_refs>
[[gnu::always_inline]] inline Chain step(Chain ch, const unsigned char* g, const unsigned char* c,
                                         unsigned char* start_bytes, std::uint64_t* found, std::uint32_t place) {
    const std::size_t i = ch.i;
    start_bytes[i] = 1;
    const unsigned first = g[i], flag = c[i];
    // Data refers to nothing, but for words when asked. The branch is
    // guessed wrong only between runs, and spares a data item all that
    // follows.
    if ((flag & 0x01) == 0) {
        const std::size_t word = (flag >> 7) & 1;
        if (word_refs && word) {
            std::uint16_t value;
            std::memcpy(&value, g + i, sizeof value);
            found[ch.n] = raw_word | std::uint64_t{value} << 8 | std::uint64_t{place + i} << 32;
            return {i + 2, ch.n + 1};
        }
        return {i + 1 + word, ch.n};
    }
    std::uint16_t operand;
    std::memcpy(&operand, g + i + 1, sizeof operand);
    found[ch.n] = first | std::uint64_t{operand} << 8 | std::uint64_t{place + i} << 32;
    return {i + instruction_length[first], ch.n + (opcode_refers[first] != Refers::none)};
}

// Below this many bytes, one walk.
constexpr std::size_t split_least = 4096;

}  // namespace

std::size_t LabelMarks::mark(const unsigned char* g, const unsigned char* c, std::size_t last, std::uint32_t address,
                             bool word_refs) {
    // Each walk's steps know whether words refer, so the test is not made
    // at every data item.
    return word_refs ? mark_walk<true>(g, c, last, address) : mark_walk<false>(g, c, last, address);
}

template <bool word_refs>
std::size_t LabelMarks::mark_walk(const unsigned char* g, const unsigned char* c, std::size_t last,
                                  std::uint32_t address) {
    unsigned char* const start_bytes = start_bytes_.data() + (address & 0xFFFF);
    std::uint64_t* const found = references_.data();
    const std::uint32_t place = address & 0xFFFF;
    const std::size_t from = count_;
    std::size_t n = from;
    std::size_t end = 0;
    const std::size_t room = references_.size();
    // Each item's place waits for the length of the one before, so three
    // walks go side by side, each from the start of a third of the bytes;
    // those from the second and third thirds give guesses until they meet
    // an item of the walk before, which the code of a game does within a
    // few items. Each walk's references go in a stretch of the room of its
    // own, one per two bytes and some to spare.
    constexpr std::size_t walks = 3, spare = 80, reach = 128;
    bool split = last >= split_least && from + last / 2 + walks * spare <= room;
    if (split) {
        std::size_t begin[walks + 1], stretch[walks];
        Chain w[walks];
        for (std::size_t j = 0; j <= walks; ++j) begin[j] = last * j / walks;
        for (std::size_t j = 0; j < walks; ++j) {
            stretch[j] = j == 0 ? from : stretch[j - 1] + (begin[j] - begin[j - 1]) / 2 + spare;
            w[j] = {begin[j], stretch[j]};
        }
        while ((w[0].i < begin[1]) & (w[1].i < begin[2]) & (w[2].i < begin[3])) {
            w[0] = step<word_refs>(w[0], g, c, start_bytes, found, place);
            w[1] = step<word_refs>(w[1], g, c, start_bytes, found, place);
            w[2] = step<word_refs>(w[2], g, c, start_bytes, found, place);
        }
        for (std::size_t j = 0; j < walks; ++j)
            while (w[j].i < begin[j + 1]) w[j] = step<word_refs>(w[j], g, c, start_bytes, found, place);
        // The walk from the start goes on from item to item up to a start
        // of the next walk: past begin[j], only that walk's starts are
        // marked yet, and those before the meeting were guesses.
        Chain t = w[0];
        for (std::size_t j = 1; j < walks && split; ++j) {
            std::size_t meet = t.i;
            while (meet < begin[j + 1] && start_bytes[meet] == 0) meet += item_length(g[meet], c[meet]);
            if (meet >= begin[j + 1] || meet - t.i > reach) {
                split = false;
                break;
            }
            std::fill(start_bytes + begin[j], start_bytes + meet, 0);
            std::uint64_t between[reach / 2 + 4];
            Chain b{t.i, 0};
            while (b.i < meet) b = step<word_refs>(b, g, c, start_bytes, between, place);
            std::size_t k = stretch[j];
            while (k < w[j].n && (found[k] >> 32 & 0x3FFFF) < place + meet) ++k;
            const std::size_t kept = w[j].n - k;
            std::memmove(found + t.n + b.n, found + k, kept * sizeof *found);
            std::copy(between, between + b.n, found + t.n);
            t = {w[j].i, t.n + b.n + kept};
        }
        n = t.n;
        end = t.i;
    }
    if (!split) {
        // Short, or no meeting: one walk.
        std::fill(start_bytes, start_bytes + last, 0);
        Chain a{0, from};
        while (a.i < last) a = step<word_refs>(a, g, c, start_bytes, found, place);
        n = a.n;
        end = a.i;
    }
    for (std::size_t k = from; k < n; ++k) {
        const std::uint64_t raw = found[k];
        const unsigned first = raw & 0xFF;
        const auto operand = static_cast<std::uint32_t>(raw >> 8 & 0xFFFF);
        const auto at = static_cast<std::uint32_t>(raw >> 32 & 0x3FFFF);
        // The operand's bytes as the ROM holds them, low first.
        const std::uint32_t low = std::endian::native == std::endian::little ? operand & 0xFF : operand >> 8;
        const std::uint32_t high = std::endian::native == std::endian::little ? operand >> 8 : operand & 0xFF;
        const std::uint32_t branch =
            at + instruction_length[first] + static_cast<std::uint32_t>(static_cast<std::int8_t>(low));
        const std::uint32_t absolute = low | high << 8;
        const bool is_word = (raw & raw_word) != 0;
        // Picked by a mask (see linewriter.cpp).
        const std::uint32_t pick = 0u - static_cast<std::uint32_t>((opcode_refers[first] == Refers::branch) & !is_word);
        const std::uint32_t word_mask = 0u - static_cast<std::uint32_t>(is_word);
        const std::uint32_t kind =
            (word & word_mask) | (jumps & (0u - static_cast<std::uint32_t>(opcode_jumps_table[first])) & ~word_mask);
        found[k] = reference(at | kind, (branch & pick) | (absolute & ~pick));
    }
    count_ = n;
    return end;
}

void LabelMarks::mark_landings(const unsigned char* c, std::size_t last, std::uint32_t address, unsigned char bit) {
    // As targets: finish() gives the label to the item that holds each.
    std::uint64_t* const t = labelled_.data() + 1;
    const std::size_t place = address & 0xFFFF;
    // Eight flags at a time: most hold no mark.
    const std::uint64_t bits = 0x0101010101010101u * bit;
    for (std::size_t k = 0; k < last; ++k) {
        if (k % 8 == 0 && k + 8 <= last) {
            std::uint64_t eight;
            std::memcpy(&eight, c + k, sizeof eight);
            if ((eight & bits) == 0) {
                k += 7;
                continue;
            }
        }
        if (c[k] & bit) t[(place + k) / 64] |= std::uint64_t{1} << ((place + k) % 64);
    }
}

bool LabelMarks::target_below(std::size_t place) const {
    for (std::size_t k = 0; k < count_; ++k)
        if (target_of(references_[k]) < place) return true;
    return false;
}

namespace {

// A reference's label text: the low four digits of `start`, then the two
// characters of `tail` that follow them where the target is not the
// item's start.
[[gnu::always_inline]] inline std::uint64_t label_text(std::uint32_t start, std::uint32_t tail) {
    return digit_pair(kit::upper_hex, start >> 8) | digit_pair(kit::upper_hex, start) << 16 | std::uint64_t{tail} << 32;
}

}  // namespace

void LabelMarks::finish(std::size_t from, std::size_t walked, const unsigned char* c) {
    std::uint64_t* const t = labelled_.data() + 1;
    std::uint64_t* const s = starts_.data() + 1;
    // The start bytes as bits, eight at a time: the multiplication moves
    // byte k's bit to bit 56 + k, with no carry, since each byte is 0 or 1.
    const unsigned char* const bytes = start_bytes_.data();
    const auto eight = [](const unsigned char* b) {
        std::uint64_t w;
        std::memcpy(&w, b, sizeof w);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        return w * 0x0102040810204080u >> 56;
    };
    for (std::size_t i = 0; i < piece_size / 64; ++i) {
        const unsigned char* b = bytes + 64 * i;
        s[i] = eight(b) | eight(b + 8) << 8 | eight(b + 16) << 16 | eight(b + 24) << 24 | eight(b + 32) << 32 |
               eight(b + 40) << 40 | eight(b + 48) << 48 | eight(b + 56) << 56;
    }
    // The targets in the walked range; a branch out of the piece, or below
    // it, names no place of it. Each reference names its target's item
    // when the target is in that range and the item starts in this piece:
    // its text is worked out here, in place of the reference, and the line
    // writer takes them in turn.
    for (std::size_t k = 0; k < count_; ++k) {
        const std::uint32_t target = target_of(references_[k]);
        const auto kind = static_cast<std::uint32_t>(references_[k]);
        const bool walked_target = (target >= from) & (target < walked) & (target < piece_size);
        const std::uint32_t place = target & 0xFFFF;
        std::uint32_t back = back_to_start(s, place);
        std::uint32_t start = target - back;
        std::uint64_t text = label_text(start, '+' | ('0' + back) << 8);
        const std::uint64_t length = 4 + 2 * std::uint64_t{back != 0};
        // The mark goes on the target; the item that holds it is worked out
        // below.
        std::uint32_t marked = target;
        bool minus_one = false;
        // Words are rare: tested alone and first, the rest in a call. Where
        // `back` was tested in the same function, the compiler branched on
        // it for every reference, and guessed wrong at a third of them.
        if ((kind & word) != 0) [[unlikely]] {
            if (return_address(target, back, walked)) {
                // A return address: the item after it, minus one.
                minus_one = true;
                back = 0;
                start = target + 1;
                marked = start;
                text = label_text(start, '-' | '1' << 8);
            }
        }
        if (walked_target) t[marked / 64] |= std::uint64_t{1} << (marked % 64);
        const bool named = walked_target & (back <= place);
        // Tested by bits, not branched on: whether a target is named
        // changes too often for a guess.
        const bool special = named & item_names_.named(start & 0xFFFF);
        if (special) [[unlikely]]
            text = special_name | (start & 0xFFFF) | std::uint64_t{back} << 16 | std::uint64_t{minus_one} << 20;
        const std::size_t flag_at = ((start >= from) & (start < walked)) ? start - from : 0;
        const bool into_data = named & ((kind & jumps) != 0) & ((c[flag_at] & 0x01) == 0);
        data_jumps_[target % piece_size / 64] |= std::uint64_t{into_data} << (target % 64);
        any_data_jumps_ |= into_data;
        references_[k] = named ? text | (special ? 0 : length << 56) : 0;
    }
    // The writer reads the name of the next instruction that refers before
    // it knows whether it refers: past the last, none.
    references_[count_] = 0;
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

bool LabelMarks::return_address(std::uint32_t target, std::uint32_t back, std::size_t walked) const {
    return back != 0 && target + 1 < walked && target + 1 < piece_size && starts_at(target + 1);
}

void LabelMarks::jumps_into_data(std::uint32_t base, std::vector<std::uint32_t>& targets) const {
    for (std::size_t i = 0; i < piece_size / 64; ++i)
        for (std::uint64_t bits = data_jumps_[i]; bits != 0; bits &= bits - 1)
            targets.push_back(base +
                              static_cast<std::uint32_t>(i * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
}

std::size_t LabelMarks::mark_again(const unsigned char* g, const unsigned char* c, std::size_t from, std::size_t last,
                                   std::uint32_t address, bool word_refs) {
    const std::size_t place = address & 0xFFFF;
    while (count_ > 0 && (static_cast<std::uint32_t>(references_[count_ - 1]) & 0x3FFFF) >= place + from) --count_;
    std::fill(start_bytes_.begin() + static_cast<std::ptrdiff_t>(place + from),
              start_bytes_.begin() + static_cast<std::ptrdiff_t>(place + last), 0);
    return from + mark(g + from, c + from, last - from, address + static_cast<std::uint32_t>(from), word_refs);
}

std::size_t LabelMarks::item_at(std::size_t place) const {
    // The items lie end to end: the nearest start holds the place.
    for (std::size_t back = 0; back < item_most && back <= place; ++back)
        if (start_bytes_[place - back] != 0) return place - back;
    return piece_size;
}

void LabelMarks::refer_words(const unsigned char* g, std::size_t count, std::uint32_t address) {
    const std::uint32_t first = address & 0xFFFF;
    // In order of place, as the line writer takes them.
    std::size_t at = 0;
    while (at < count_ && (static_cast<std::uint32_t>(references_[at]) & 0x3FFFF) < first) ++at;
    if (count_ + count > references_.size()) return;
    std::memmove(references_.data() + at + count, references_.data() + at, (count_ - at) * sizeof references_[0]);
    for (std::size_t k = 0; k < count; ++k)
        references_[at + k] = reference(static_cast<std::uint32_t>(first + 2 * k) | word,
                                        static_cast<std::uint32_t>(g[2 * k] | g[2 * k + 1] << 8));
    count_ += count;
}

}  // namespace seamwalk
