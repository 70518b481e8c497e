#include "seamwalk/usernames.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace seamwalk {

namespace {

std::uint64_t place_key(const symbols::Symbol& s) {
    return s.offset ? std::uint64_t{1} << 32 | *s.offset : std::uint64_t{s.address};
}

std::string hex_text(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

// Where a symbol names: "offset N" or "$ADDR".
std::string where_named(const symbols::Symbol& s) {
    // Built by append: "x" + a string trips a false warning of some g++.
    return s.offset ? std::string("offset ").append(hex_text(*s.offset, 1))
                    : std::string("$").append(hex_text(s.address, 4));
}

}  // namespace

void NameFiles::add(const std::string& file, symbols::Read read, std::vector<std::string>& notes) {
    for (symbols::Symbol& s : read.symbols) {
        const std::string where = file + ":" + std::to_string(s.line);
        if (s.name.empty()) {
            notes.push_back(where + ": a comment with no name is left out");
            continue;
        }
        const std::uint64_t key = place_key(s);
        // Within one file the reader has refused every clash: those found
        // here are with earlier files.
        if (const auto at = places_.find(key); at != places_.end() && !gone_[at->second]) {
            const Named& old = held_[at->second];
            if (old.symbol.name != s.name)
                notes.push_back(where + ": the name " + s.name + " for " + where_named(s) + " wins over " +
                                old.symbol.name + " of " + old.where);
            gone_[at->second] = true;
        }
        if (const auto at = names_.find(s.name); at != names_.end() && !gone_[at->second]) {
            const Named& old = held_[at->second];
            notes.push_back(where + ": the name " + s.name + " for " + where_named(s) +
                            " wins over the same name for " + where_named(old.symbol) + " of " + old.where);
            gone_[at->second] = true;
        }
        places_[key] = held_.size();
        names_[s.name] = held_.size();
        held_.push_back({std::move(s), where});
        gone_.push_back(false);
    }
}

std::vector<NameFiles::Named> NameFiles::take() {
    std::vector<Named> kept;
    for (std::size_t i = 0; i < held_.size(); ++i)
        if (!gone_[i]) kept.push_back(std::move(held_[i]));
    held_.clear();
    gone_.clear();
    places_.clear();
    names_.clear();
    return kept;
}

UserNames::UserNames(std::vector<NameFiles::Named> names, const WalkedRange& range, Equates& equates,
                     std::vector<std::string>& notes)
    : range_(range) {
    // By place, the later of two names for one byte winning, as across
    // files.
    std::map<std::uint32_t, Item> inside;
    std::map<std::uint16_t, NameFiles::Named> outside;
    const std::uint64_t org = range.org, count = range.count;
    for (NameFiles::Named& n : names) {
        const symbols::Symbol& s = n.symbol;
        std::uint64_t address = s.address;
        bool in_range = false;
        if (s.offset) {
            in_range = *s.offset >= range.game_start && *s.offset - range.game_start < count;
            if (in_range) address = org + (*s.offset - range.game_start);
        } else {
            in_range = address >= org && address - org < count;
        }
        if (in_range) {
            const auto a = static_cast<std::uint32_t>(address);
            const auto [at, fresh] = inside.try_emplace(a, Item{a, s.name, s.comment, n.where});
            if (!fresh) {
                notes.push_back(n.where + ": the name " + s.name + " wins over " + at->second.name + " of " +
                                at->second.where + ", which names the same byte");
                at->second = Item{a, s.name, s.comment, n.where};
            }
            continue;
        }
        // A game-file byte outside the range is an equate where the CPU sees
        // it, if the form says where, and if the range does not hold that
        // address itself (another bank's byte in the same window).
        const bool cpu_known = !s.offset || s.address != 0;
        const bool shadowed = s.offset && address >= org && address - org < count;
        if (!cpu_known || shadowed || address > 0xFFFF) {
            notes.push_back(n.where + ": the name " + s.name + " for " + where_named(s) +
                            " lies outside the walked range, at no CPU address the source can name, and is left out");
            continue;
        }
        const auto a = static_cast<std::uint16_t>(address);
        if (const auto at = outside.find(a); at != outside.end())
            notes.push_back(n.where + ": the name " + s.name + " wins over " + at->second.symbol.name + " of " +
                            at->second.where + ", which names the same address");
        outside.insert_or_assign(a, std::move(n));
    }
    // A name a machine's table gives already keeps that entry, whose span
    // and use the file does not hold.
    std::map<std::uint16_t, std::string> machine;
    equates.each([&machine](std::uint16_t address, std::uint8_t, std::string_view name, std::string_view) {
        machine.emplace(address, name);
    });
    for (auto& [address, n] : outside) {
        const symbols::Symbol& s = n.symbol;
        if (const auto at = machine.find(address); at != machine.end() && at->second == s.name) continue;
        const auto span = static_cast<std::uint8_t>(std::min<std::uint32_t>(s.size, 255));
        if (s.size > 255)
            notes.push_back(n.where + ": the name " + s.name + " names " + std::to_string(s.size) +
                            " bytes, of which the first 255 are named");
        equates.give(address, span, Use::any, s.name, Rank::user, s.comment);
    }
    items_.reserve(inside.size());
    for (auto& [address, item] : inside) items_.push_back(std::move(item));
    given_.assign(items_.size(), false);
}

void UserNames::give(LabelMarks& marks, std::uint32_t address, std::size_t walked) {
    const std::size_t from = address & 0xFFFF;
    const std::uint64_t end = std::uint64_t{address} + std::min(walked, piece_size - from);
    auto at = std::lower_bound(items_.begin(), items_.end(), address,
                               [](const Item& i, std::uint32_t a) { return i.address < a; });
    for (; at != items_.end() && at->address < end; ++at) {
        const std::size_t place = at->address & 0xFFFF;
        if (marks.item_at(place) != place) continue;
        marks.item_names().give(place, at->name, Rank::user, at->comment);
        marks.label(place);
        given_[static_cast<std::size_t>(at - items_.begin())] = true;
    }
}

void UserNames::take(const LabelMarks& marks, std::uint32_t address, std::size_t walked) {
    if (!keep) return;
    const std::size_t from = address & 0xFFFF;
    const std::size_t to = from + std::min(walked, piece_size - from);
    for (std::size_t p = next_labelled(marks.labelled(), from, to); p < to;
         p = next_labelled(marks.labelled(), p + 1, to))
        take_one(marks, (address & ~std::uint32_t{0xFFFF}) | static_cast<std::uint32_t>(p));
}

void UserNames::take_one(const LabelMarks& marks, std::uint32_t address) {
    if (!keep) return;
    const std::size_t place = address & 0xFFFF;
    const ItemNames& names = marks.item_names();
    if (names.named(place)) {
        labels_.push_back({address, std::string(names.find(place)), std::string(names.comment(place))});
        return;
    }
    const std::uint32_t piece_number = address >> 16;
    std::string name = "L";
    if (range_.pieces && piece_number != 0) name += hex_text(piece_number, 1);
    labels_.push_back({address, name + hex_text(address & 0xFFFF, 4), {}});
}

void UserNames::finish(std::vector<std::string>& notes) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!given_[i])
            notes.push_back(items_[i].where + ": the name " + items_[i].name + " for $" +
                            hex_text(items_[i].address, 4) + " falls on no item's first byte, and is left out");
}

std::vector<symbols::Symbol> UserNames::labels(const Equates& equates, bool cpu) const {
    std::vector<symbols::Symbol> out;
    equates.each([&out](std::uint16_t address, std::uint8_t span, std::string_view name, std::string_view comment) {
        symbols::Symbol s;
        s.address = address;
        s.size = span;
        s.name = std::string(name);
        s.comment = std::string(comment);
        out.push_back(std::move(s));
    });
    std::vector<Label> sorted = labels_;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Label& a, const Label& b) { return a.address < b.address; });
    for (const Label& l : sorted) {
        symbols::Symbol s;
        s.address = l.address & 0xFFFF;
        if (!cpu) s.offset = range_.game_start + (l.address - range_.org);
        s.name = l.name;
        s.comment = l.comment;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace seamwalk
