/*
 * Keeps two sorted lists, item names by place and equates by address, each beside a bitmap of what
 * is named that must change in step with it. give() settles rivals by rank as the names arrive.
 * The equates' operand texts are made from the list at the first look after a change, while
 * definitions() writes the same list out as source lines.
 */
#include "seamwalk/names.h"

#include <algorithm>
#include <cstdio>

#include "common/hexpairs.h"
#include "seamwalk/hexfmt.h"

namespace seamwalk {

void ItemNames::clear() {
    // The bits are found through the entries, so this comes before the list is emptied; a whole
    // word may go to 0, as its other bits belong to entries that go too.
    for (const Entry& e : entries_) bits_[e.place / 64] = 0;
    entries_.clear();
}

void ItemNames::give(std::size_t place, std::string name, Rank rank, std::string comment) {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), place,
                                     [](const Entry& e, std::size_t p) { return e.place < p; });
    if (at != entries_.end() && at->place == place) {
        // On equal ranks the name given first stays; the place's bit is set already.
        if (rank < at->rank) *at = {place, std::move(name), rank, std::move(comment)};
        return;
    }
    entries_.insert(at, {place, std::move(name), rank, std::move(comment)});
    bits_[place / 64] |= std::uint64_t{1} << (place % 64);
}

const ItemNames::Entry* ItemNames::entry(std::size_t place) const {
    if (entries_.empty()) return nullptr;
    // Halved by a pick, not a branch: a user's thousands of names are
    // looked up in no order that a branch's way could be guessed by.
    const Entry* first = entries_.data();
    // The place, if named, stays within the `count` entries from `first`: five shrink to 3, 2 and
    // 1. One below them all leaves `first` at the start, and the last comparison turns it down.
    for (std::size_t count = entries_.size(); count > 1;) {
        const std::size_t half = count / 2;
        first += static_cast<std::size_t>(first[half].place <= place) * half;
        count -= half;
    }
    return first->place == place ? first : nullptr;
}

std::string_view ItemNames::find(std::size_t place) const {
    const Entry* e = entry(place);
    return e ? std::string_view(e->name) : std::string_view();
}

ItemNames::Named ItemNames::find_with_comment(std::size_t place) const {
    const Entry* e = entry(place);
    return e ? Named{e->name, e->comment} : Named{};
}

void Equates::give(std::uint16_t address, std::uint8_t span, Use use, std::string_view name, Rank rank,
                   std::string_view comment, std::string_view stored) {
    // The entries do not overlap, and each spans at most 255 addresses: those
    // that may overlap this one start from 255 below it on.
    const auto by_address = [](const Entry& e, std::uint32_t a) { return e.address < a; };
    // In 32 bits, so that a name at $FFFF ends at $10000 instead of wrapping to 0.
    const std::uint32_t end = std::uint32_t{address} + span;
    // Addresses no entry holds yet, by their bits: no overlap to look for.
    bool held = false;
    for (std::uint32_t a = address; a < end; ++a) held = held || (bits_[a / 64] >> (a % 64) & 1) != 0;
    const auto first = std::lower_bound(entries_.begin(), entries_.end(),
                                        !held           ? address
                                        : address < 255 ? 0u
                                                        : address - 255u,
                                        by_address);
    const auto last = std::lower_bound(first, entries_.end(), end, by_address);
    const auto overlaps = [&](const Entry& e) { return address < e.address + e.span && e.address < end; };
    // An address named already by a better or equal rank keeps its name.
    for (auto e = first; e != last; ++e)
        if (overlaps(*e) && e->rank <= rank) return;
    const auto set_bits = [this](const Entry& e, bool on) {
        for (std::uint32_t a = e.address; a < std::uint32_t{e.address} + e.span; ++a) {
            const std::uint64_t bit = std::uint64_t{1} << (a % 64);
            bits_[a / 64] = on ? bits_[a / 64] | bit : bits_[a / 64] & ~bit;
        }
    };
    // Worse names go whole, even their addresses outside the new span. Their bits go first, as
    // remove_if moves the entries that tell the spans.
    for (auto e = first; e != last; ++e)
        if (overlaps(*e)) set_bits(*e, false);
    const auto kept = std::remove_if(first, last, overlaps);
    const auto at = entries_.erase(kept, last);
    // Entries before `at` end by `address` and those after start at `end` or above, so the order
    // holds.
    const auto placed =
        entries_.insert(at, {address, span, use, std::string(name), rank, std::string(comment), std::string(stored)});
    set_bits(*placed, true);
    // Marks the operand texts as out of date: operand() makes them again when it finds no slots.
    slots_.clear();
}

void Equates::give(const Hardware& machine) {
    for (const std::span<const FixedName> table : machine.names)
        for (const FixedName& n : table) give(n.address, n.span, n.use, n.name, Rank::hardware, {}, n.stored);
}

void Equates::make_texts() const {
    // The first page stays all zeros for addresses in pages without names, and keeps slots_ from
    // being empty, which would send operand() here at each look.
    slots_.assign(256, 0);
    page_of_.fill(0);
    texts_.clear();
    text_.clear();
    for (const Entry& e : entries_)
        for (std::uint32_t a = e.address; a < std::uint32_t{e.address} + e.span; ++a) {
            const auto put_text = [&](const std::string& name, bool stored_next) {
                const auto start = static_cast<std::uint32_t>(text_.size());
                text_ += name;
                if (a != e.address) {
                    text_ += '+';
                    text_ += std::to_string(a - e.address);
                }
                texts_.push_back(
                    {start, static_cast<std::uint32_t>(text_.size()) - start, e.use == Use::call, stored_next});
            };
            put_text(e.name, !e.stored.empty());
            // Taken before the stored text is added, this is the reads' index plus one: the first
            // name gets slot 1, its text is texts_[0] and its stored text, if any, texts_[1].
            const auto slot = static_cast<std::uint32_t>(texts_.size());
            if (!e.stored.empty()) put_text(e.stored, false);
            if (page_of_[a >> 8] == 0) {
                // Numbered before the slots grow: if $02 is the first page with a name, it gets 1,
                // and $0210 has its slot at 1 * 256 + $10 = 272.
                page_of_[a >> 8] = static_cast<std::uint16_t>(slots_.size() / 256);
                slots_.resize(slots_.size() + 256, 0);
            }
            slots_[std::size_t{page_of_[a >> 8]} * 256 + (a & 0xFF)] = slot;
        }
    // Lets a copy of text_room bytes from the start of even the last text stay inside the buffer.
    text_.append(text_room, '\0');
}

std::string Equates::definitions(Letters letters, char comment_mark) const {
    std::string lines;
    const kit::HexPairs& pairs = letters == Letters::small ? kit::lower_hex : kit::upper_hex;
    for (const Entry& e : entries_) {
        char digits[16];
        lines += e.name + " = $" + std::string(digits, put_hex(digits, e.address, equate_digits(e.address), pairs));
        // A comment's first line goes on the definition's, the others below.
        std::string_view comment = e.comment;
        for (const char* lead = " "; !comment.empty(); lead = "\t") {
            const std::size_t nl = comment.find('\n');
            lines.append(lead).append(1, comment_mark).append(" ").append(comment.substr(0, nl)).append("\n");
            comment = nl == std::string_view::npos ? std::string_view() : comment.substr(nl + 1);
        }
        // With a comment, the loop has ended the line already.
        if (e.comment.empty()) lines += "\n";
        // The name writes take, after the reads' one.
        if (!e.stored.empty()) lines += e.stored + " = $" + std::string(digits, 4) + "\n";
    }
    return lines;
}

}  // namespace seamwalk
