#include "seamwalk/usernames.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <utility>

#include "seamwalk/hexfmt.h"

namespace seamwalk {

namespace {

// Where a symbol names: "offset N" or "$ADDR", written in `text`.
std::string_view where_named(const symbols::Symbol& s, char (&text)[16]) {
    char* end;
    if (s.offset) {
        std::memcpy(text, "offset ", 7);
        end = put_hex(text + 7, *s.offset, 1);
    } else {
        text[0] = '$';
        end = put_hex(text + 1, s.address, 4);
    }
    return {text, static_cast<std::size_t>(end - text)};
}

// Appends "FILE:LINE" and the parts to `text`.
void append_at(std::string& text, std::string_view file, std::size_t line,
               std::initializer_list<std::string_view> parts) {
    char number[24];
    const std::string_view line_text(
        number, static_cast<std::size_t>(std::to_chars(number, number + sizeof number, line).ptr - number));
    std::size_t size = file.size() + 1 + line_text.size();
    for (std::string_view p : parts) size += p.size();
    // Sized once and copied into, as each append checks the room anew.
    const std::size_t start = text.size();
    text.resize(start + size);
    char* to = std::copy(file.begin(), file.end(), text.data() + start);
    *to++ = ':';
    to = std::copy(line_text.begin(), line_text.end(), to);
    for (std::string_view p : parts) to = std::copy(p.begin(), p.end(), to);
}

}  // namespace

// Notes of names, a line each, made in texts of many lines: with
// thousands of names left out, a string for each cost more than reading the
// names. Each text is given to the notes as one, which is printed as the
// lines it holds; each is begun with room for many, and a full one left as
// it is, so that no line is copied again.
class NoteLines {
public:
    void add(std::string_view file, std::size_t line, std::initializer_list<std::string_view> parts) {
        if (texts_.empty() || texts_.back().size() > room - 512) {
            texts_.emplace_back().reserve(room);
        } else {
            texts_.back().append("\n");
        }
        append_at(texts_.back(), file, line, parts);
    }
    void add(const symbols::Symbol& s, std::initializer_list<std::string_view> parts) { add(s.file, s.line, parts); }
    void give(std::vector<std::string>& notes) {
        for (std::string& text : texts_) notes.push_back(std::move(text));
        texts_.clear();
    }

private:
    static constexpr std::size_t room = 65536;
    std::vector<std::string> texts_;
};

// "FILE:LINE" of a name read, for the notes, made only for one.
std::string where(const symbols::Symbol& s) {
    std::string text;
    append_at(text, s.file, s.line, {});
    return text;
}

void NameFiles::add(symbols::Read read, std::vector<std::string>& notes) {
    NoteLines lines;
    // Within one file the reader has refused every clash, so the names of
    // the first need no look-up: they are indexed once a second file comes.
    const bool look_up = !held_.empty();
    if (look_up && !indexed_) {
        places_.reserve(held_.size() + read.symbols.size());
        names_.reserve(held_.size() + read.symbols.size());
        for (std::size_t i = 0; i < held_.size(); ++i) {
            places_.put(IndexTable::number_hash(symbols::place_key(held_[i])), i);
            names_.put(std::hash<std::string_view>{}(held_[i].name), i);
        }
        indexed_ = true;
    }
    // The first file's names are taken as they were read, not copied:
    // thousands of them took more pages than all the rest. Later files'
    // are moved after them, growing the list as a vector grows.
    const std::size_t first = held_.size();
    if (held_.empty())
        held_ = std::move(read.symbols);
    else
        held_.insert(held_.end(), std::make_move_iterator(read.symbols.begin()),
                     std::make_move_iterator(read.symbols.end()));
    std::size_t kept = first;
    for (std::size_t i = first; i < held_.size(); ++i) {
        if (held_[i].name.empty()) {
            lines.add(held_[i], {": a comment with no name is left out"});
            continue;
        }
        if (kept != i) held_[kept] = std::move(held_[i]);
        gone_.push_back(false);
        if (look_up) clash(kept, lines);
        ++kept;
    }
    held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(kept), held_.end());
    lines.give(notes);
}

void NameFiles::clash(std::size_t index, NoteLines& lines) {
    const symbols::Symbol& s = held_[index];
    const std::uint64_t key = symbols::place_key(s);
    const std::uint64_t key_hash = IndexTable::number_hash(key);
    const std::uint64_t name_hash = std::hash<std::string_view>{}(s.name);
    char at[16], old_at[16];
    const std::size_t placed =
        places_.find(key_hash, [&](std::size_t i) { return symbols::place_key(held_[i]) == key; });
    if (placed != IndexTable::none && !gone_[placed]) {
        const symbols::Symbol& old = held_[placed];
        if (old.name != s.name)
            lines.add(
                s, {": the name ", s.name, " for ", where_named(s, at), " wins over ", old.name, " of ", where(old)});
        gone_[placed] = true;
    }
    const std::size_t same_name = names_.find(name_hash, [&](std::size_t i) { return held_[i].name == s.name; });
    if (same_name != IndexTable::none && !gone_[same_name]) {
        const symbols::Symbol& old = held_[same_name];
        lines.add(s, {": the name ", s.name, " for ", where_named(s, at), " wins over the same name for ",
                      where_named(old, old_at), " of ", where(old)});
        gone_[same_name] = true;
    }
    places_.put(key_hash, index, placed);
    names_.put(name_hash, index, same_name);
}

std::vector<symbols::Symbol> NameFiles::take() {
    std::vector<symbols::Symbol> kept = std::move(held_);
    std::size_t to = 0;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!gone_[i]) {
            if (to != i) kept[to] = std::move(kept[i]);
            ++to;
        }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(to), kept.end());
    held_.clear();
    gone_.clear();
    places_ = {};
    names_ = {};
    indexed_ = false;
    return kept;
}

UserNames::UserNames(std::vector<symbols::Symbol> names, const WalkedRange& range, Equates& equates,
                     std::vector<std::string>& notes)
    : names_(std::move(names)), range_(range) {
    // By place, the later of two names for one byte winning, as across
    // files: the items inside, and the names of addresses outside, each
    // with its address and the index of its name.
    NoteLines lines;
    IndexTable inside;
    IndexTable outside;
    std::vector<Item> equated;
    const std::uint64_t org = range.org, count = range.count;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const symbols::Symbol& s = names_[i];
        std::uint64_t address = s.address;
        bool in_range = false;
        if (s.offset) {
            in_range = *s.offset >= range.game_start && *s.offset - range.game_start < count;
            if (in_range) address = org + (*s.offset - range.game_start);
        } else {
            in_range = address >= org && address - org < count;
        }
        // The name at `a` in `list`, in place of one an earlier file gave it.
        const auto place = [&](IndexTable& table, std::vector<Item>& list, std::uint64_t at_address, const char* what) {
            const auto a = static_cast<std::uint32_t>(at_address);
            const std::uint64_t hash = IndexTable::number_hash(a);
            const std::size_t at = table.find(hash, [&](std::size_t k) { return list[k].address == a; });
            if (at == IndexTable::none) {
                table.put(hash, list.size());
                list.push_back({a, i});
                return;
            }
            const symbols::Symbol& old = names_[list[at].named];
            lines.add(s, {": the name ", s.name, " wins over ", old.name, " of ", where(old), ", which names the same ",
                          what});
            list[at].named = i;
        };
        if (in_range) {
            place(inside, items_, address, "byte");
            continue;
        }
        // A game-file byte outside the range is an equate where the CPU sees
        // it, if the form says where, and if the range does not hold that
        // address itself (another bank's byte in the same window).
        const bool cpu_known = !s.offset || s.address != 0;
        const bool shadowed = s.offset && address >= org && address - org < count;
        if (!cpu_known || shadowed || address > 0xFFFF) {
            char at[16];
            lines.add(s, {": the name ", s.name, " for ", where_named(s, at),
                          " lies outside the walked range, at no CPU address the source can name, and "
                          "is left out"});
            continue;
        }
        place(outside, equated, address, "address");
    }
    const auto by_address = [](const Item& a, const Item& b) { return a.address < b.address; };
    std::sort(equated.begin(), equated.end(), by_address);
    // A name a machine's table gives already keeps that entry, whose span
    // and use the file does not hold.
    std::map<std::uint16_t, std::string> machine;
    equates.each([&machine](std::uint16_t address, std::uint8_t, std::string_view name, std::string_view) {
        machine.emplace(address, name);
    });
    for (const Item& e : equated) {
        const auto address = static_cast<std::uint16_t>(e.address);
        const symbols::Symbol& s = names_[e.named];
        if (const auto at = machine.find(address); at != machine.end() && at->second == s.name) continue;
        const auto span = static_cast<std::uint8_t>(std::min<std::uint32_t>(s.size, 255));
        if (s.size > 255)
            lines.add(s, {": the name ", s.name, " names ", std::to_string(s.size),
                          " bytes, of which the first 255 are named"});
        equates.give(address, span, Use::any, s.name, Rank::user, s.comment);
    }
    std::sort(items_.begin(), items_.end(), by_address);
    given_.assign(items_.size(), false);
    lines.give(notes);
}

void UserNames::give(LabelMarks& marks, std::uint32_t address, std::size_t walked) {
    const std::size_t from = address & 0xFFFF;
    const std::uint64_t end = std::uint64_t{address} + std::min(walked, piece_size - from);
    auto at = std::lower_bound(items_.begin(), items_.end(), address,
                               [](const Item& i, std::uint32_t a) { return i.address < a; });
    for (; at != items_.end() && at->address < end; ++at) {
        const std::size_t place = at->address & 0xFFFF;
        if (marks.item_at(place) != place) continue;
        const symbols::Symbol& s = names_[at->named];
        marks.item_names().give(place, std::string(s.name), Rank::user, s.comment);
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
        const auto [name, comment] = names.find_with_comment(place);
        labels_.push_back({address, std::string(name), std::string(comment)});
        return;
    }
    const std::uint32_t piece_number = address >> 16;
    std::string name = "L";
    if (range_.pieces && piece_number != 0) name += hex_text(piece_number, 1);
    labels_.push_back({address, name + hex_text(address & 0xFFFF, 4), {}});
}

void UserNames::finish(std::vector<std::string>& notes) const {
    NoteLines lines;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (!given_[i]) {
            const symbols::Symbol& s = names_[items_[i].named];
            lines.add(s, {": the name ", s.name, " for $", hex_text(items_[i].address, 4),
                          " falls on no item's first byte, and is left out"});
        }
    lines.give(notes);
}

std::vector<symbols::Symbol> UserNames::labels(const Equates& equates, bool cpu) const {
    std::vector<symbols::Symbol> out;
    equates.each([&out](std::uint16_t address, std::uint8_t span, std::string_view name, std::string_view comment) {
        symbols::Symbol s;
        s.address = address;
        s.size = span;
        s.name = name;
        s.comment = std::string(comment);
        out.push_back(std::move(s));
    });
    // Sorted by reference: the symbols' names lie in labels_.
    std::vector<const Label*> sorted;
    sorted.reserve(labels_.size());
    for (const Label& l : labels_) sorted.push_back(&l);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Label* a, const Label* b) { return a->address < b->address; });
    for (const Label* label : sorted) {
        const Label& l = *label;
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
