// A script's strings back into the file: unchanged ones keep their bytes,
// the rest take the fewest bytes, are laid into the block's space with
// shared copies, and every pointer is moved to where its string lies.

#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/pathname.h"
#include "textpack/steps.h"

namespace fs = std::filesystem;

namespace textpack {

namespace {

// One string with bytes of its own; repeats get no Place. `s` points into the block's strings, so
// that vector must not grow or move while places are in use.
struct Place {
    const ScriptString* s;
    Bytes bytes;
    bool changed = false;
    std::uint64_t at = 0;  // where it is laid
};

// The table a block reads: --table, or the one its script names, from the
// script's own folder.
std::string table_path(const Call& call, const Block& b) {
    // A table given on the command line overrides the one in the script, for every block. Joining
    // a relative name to the script's folder undoes what dump did when it wrote the name.
    if (call.table) return call.table;
    const fs::path named = kit::native_path(b.table);
    if (named.is_absolute()) return b.table;
    return kit::name_of(kit::native_path(call.script).parent_path() / named);
}

// The work on one block. `file` holds the bytes as read and is only read from, while `out` takes
// the changes. A block is thus decoded from the original bytes even after earlier blocks have
// written theirs.
struct Run {
    const Call& call;
    Console c;
    const Bytes& file;
    Bytes& out;
    const char* script;
    std::string table_name;

    // A refusal at a line of the script.
    int at_line(Exit code, std::size_t line, const std::string& text) {
        // The message goes in as an argument, not as the format, so a percent sign in a string or
        // name is printed as it is.
        return refuse(c, code, script, "line %zu: %s", line, text.c_str());
    }
    int in_block(Exit code, const Block& b, const std::string& text) {
        return refuse(c, code, script, "block %s: %s", b.layout.name.c_str(), text.c_str());
    }

    // The string's bytes: its own when its text is what they read as (`d`,
    // their decoding), else the fewest that read as its text.
    int bytes_of(const Table& table, const Block& b, Place& p, std::string_view original, const Decoded& d) {
        const ScriptString& s = *p.s;
        // Comparing texts rather than bytes keeps an untouched string exactly as it was, even
        // where the game's own encoding is longer than the shortest one. Without an end token the
        // original has no sure end, so outside fixed records it cannot count as unchanged.
        if ((b.layout.fixed || d.ended) && script_text(table, d.text) == s.text) {
            p.bytes = Bytes(original);
            return kit::exit_code(Exit::finished);
        }
        p.changed = true;
        const bool closed = !b.layout.fixed;
        if (closed) {
            bool ends = false;
            std::string name;
            // Any end token of the table will do at the string's end; the name of the first one
            // goes into the message.
            for (std::size_t i : table.ends) {
                ends = ends || s.text.ends_with(table.entries[i].text);
                if (name.empty()) name = table.entries[i].text;
            }
            if (!ends)
                return at_line(Exit::refused_text, s.line,
                               "string " + std::to_string(s.number) + " does not end with an end token (" + name + ")");
        }
        const Encoded e = encode(table, s.text, closed);
        if (!e.ok) {
            // encode gives npos when steps do reach the text's end but no choice of them can be
            // used; there is then no single place to point to.
            if (e.stuck == std::string_view::npos)
                return at_line(Exit::refused_text, s.line,
                               "string " + std::to_string(s.number) +
                                   " has no encoding that reads back as written (an end token stands before its end?)");
            // Finds the last line that starts at or before the stuck place. With line starts 0, 12
            // and 30 and stuck at 15, that is the second line, and with one-byte characters the
            // column is 4.
            std::size_t line = 0;
            while (line + 1 < s.line_starts.size() && s.line_starts[line + 1] <= e.stuck) ++line;
            const std::size_t from = s.line_starts.empty() ? 0 : s.line_starts[line];
            std::size_t column = 1;
            // Steps by whole UTF-8 characters, so the column counts characters, not bytes.
            for (std::size_t i = from; i < e.stuck; i += utf8_character(std::string_view(s.text).substr(i))) ++column;
            const std::string character(
                s.text.substr(e.stuck, utf8_character(std::string_view(s.text).substr(e.stuck))));
            // After joining, a line's place in the text no longer gives its number in the script,
            // so that number comes from s.lines, or from the string's own line when there are
            // none.
            const std::size_t number = s.lines.empty() ? s.line : s.lines[line].first;
            return refuse(c, Exit::refused_text, script, "line %zu, column %zu: no entry of %s encodes \"%s\"", number,
                          column, table_name.c_str(), character == "\n" ? "\\n" : character.c_str());
        }
        p.bytes = e.bytes;
        return kit::exit_code(Exit::finished);
    }

    // Works in three stages: get the bytes of each string, plan where they lie, then write. Once
    // one string has changed, all of the block's strings are laid out afresh, the unchanged ones
    // too. Every refusal comes before the first write to `out`.
    int pointers(const Table& table, const Block& b, std::vector<Place>& places, unsigned& changed) {
        const Layout& l = b.layout;
        if (const int failed = check_pointers(c, call.file, l, file.size())) return failed;
        for (Place& p : places) {
            if (p.s->offset >= file.size())
                return at_line(
                    Exit::outside_file, p.s->line,
                    "string " + std::to_string(p.s->number) + " lies at " + hex(p.s->offset) + ", outside the file");
            const std::string_view from = std::string_view(file).substr(p.s->offset);
            const Decoded d = decode(table, from, true);
            // The string's original bytes are the part decoding used up, end token included, not
            // the whole rest of the file passed to it.
            if (const int failed = bytes_of(table, b, p, from.substr(0, d.length), d)) return failed;
            changed += p.changed ? 1 : 0;
        }
        // With nothing changed the block needs no space and its pointers stay as they are, so
        // missing #space lines are no error here.
        if (changed == 0) return kit::exit_code(Exit::finished);
        for (const Space& s : b.spaces)
            if (s.end >= file.size())
                return at_line(Exit::outside_file, s.line,
                               "the space " + hex(s.start) + "-" + hex(s.end) + " runs past the file's end at " +
                                   hex(file.size()));
        if (b.spaces.empty()) return in_block(Exit::no_room, b, "no #space line gives its strings room");

        // Strings of the same bytes share one copy, and one whose bytes end
        // another's lies inside it: sorted by their bytes read backwards, a
        // string's host follows it, and the longest of a chain holds them all.
        std::vector<std::size_t> order(places.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        auto backwards = [&](std::size_t i) { return std::string(places[i].bytes.rbegin(), places[i].bytes.rend()); };
        // The reversed bytes are made once per string, not at each comparison of the sort.
        std::vector<std::string> reversed(places.size());
        for (std::size_t i = 0; i < places.size(); ++i) reversed[i] = backwards(i);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t x, std::size_t y) { return reversed[x] < reversed[y]; });
        std::vector<std::size_t> host(places.size());
        // Goes from the last in order to the first, so that the next string's host is already
        // settled. For 41 42 00 and 42 00 the reversed forms are 00 42 41 and 00 42; the second is
        // a prefix of the first and sorts just before it, so it takes that string's host. Equal
        // strings meet the same test and share too.
        for (std::size_t k = order.size(); k-- > 0;) {
            const std::size_t i = order[k];
            host[i] = i;
            if (k + 1 < order.size() && reversed[order[k + 1]].starts_with(reversed[i])) host[i] = host[order[k + 1]];
        }
        // The next free byte of each space, moving up as strings are laid.
        std::vector<std::uint64_t> cursor;
        std::uint64_t room = 0, needed = 0;
        for (const Space& s : b.spaces) {
            cursor.push_back(s.start);
            room += s.end - s.start + 1;
        }
        std::vector<unsigned> unplaced;
        std::vector<bool> placed(places.size(), false);
        // Only hosts take room. Each goes into the first space with enough left, in the order of
        // `places`, so an earlier space may still take a short string after a longer one has
        // passed it by.
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (host[i] != i) continue;
            needed += places[i].bytes.size();
            bool fits = false;
            for (std::size_t k = 0; k < b.spaces.size() && !fits; ++k) {
                // A space's end is its last byte, hence the + 1: in $100-$10F with the cursor at
                // $108, 8 bytes are left. A full space gives 0.
                if (b.spaces[k].end + 1 - cursor[k] < places[i].bytes.size()) continue;
                places[i].at = cursor[k];
                cursor[k] += places[i].bytes.size();
                fits = placed[i] = true;
            }
        }
        // A string inside another is unplaced whenever its host is, so it is named in the refusal
        // as well.
        for (std::size_t i = 0; i < places.size(); ++i)
            if (!placed[host[i]]) unplaced.push_back(places[i].s->number);
        if (!unplaced.empty()) {
            const std::string which = unplaced.size() == 1 ? "string " + std::to_string(unplaced[0]) + " does not fit"
                                                           : "strings " + std::to_string(unplaced.front()) + " to " +
                                                                 std::to_string(unplaced.back()) + " do not fit";
            // Two different failures: too many bytes in all, or enough in all but in pieces too
            // small. Spaces of 5 and 5 bytes cannot take one string of 6, though the room is 10.
            if (needed > room)
                return in_block(Exit::no_room, b, std::to_string(needed - room) + " bytes over; " + which);
            return in_block(Exit::no_room, b, which + ": no run of its space has room for them");
        }
        for (std::size_t i = 0; i < places.size(); ++i) {
            const Place& h = places[host[i]];
            // A shared string ends where its host ends: 2 bytes inside a 5-byte host at $200 lie
            // at $203. For a host itself the difference is 0 and its place stays.
            places[i].at = h.at + (h.bytes.size() - places[i].bytes.size());
            // Tested for each string, not just hosts, and before any write, so that the addresses
            // can be taken below without another check.
            if (!address_of(l, places[i].at))
                return in_block(Exit::no_room, b,
                                "string " + std::to_string(places[i].s->number) + " would lie at " + hex(places[i].at) +
                                    ", which no pointer reaches: the window of " + hex(l.at_address) + ":" +
                                    hex(l.at_offset) + " ends at " + hex(l.at_offset + 0x10000 - l.at_address - 1));
        }
        // The fill must come before the strings, since it covers the spaces whole and would wipe
        // them out.
        if (b.fill)
            for (const Space& s : b.spaces)
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(s.start),
                          out.begin() + static_cast<std::ptrdiff_t>(s.end + 1), static_cast<char>(*b.fill));
        // Replaces as many bytes as it writes, so the file's size and all other offsets stay.
        // Strings inside a host need no write of their own.
        for (std::size_t i = 0; i < places.size(); ++i)
            if (host[i] == i) out.replace(places[i].at, places[i].bytes.size(), places[i].bytes);
        std::vector<std::uint64_t> address(l.count);  // by pointer number, each below the count
        for (const Place& p : places) address[p.s->number] = *address_of(l, p.at);
        for (const ScriptString& s : b.strings) {
            // A repeat has no Place, so it takes the address of the string it names.
            const std::uint64_t a = address[s.same_as ? *s.same_as : s.number];
            const std::uint64_t low = l.offset + std::uint64_t{s.number} * l.stride;
            const std::uint64_t high = l.split ? *l.split + std::uint64_t{s.number} * l.stride : low + 1;
            // Low byte first, at the same two places pointer_at reads: $8123 is stored as 23 and
            // 81.
            out[low] = static_cast<char>(a & 0xFF);
            out[high] = static_cast<char>(a >> 8);
        }
        return kit::exit_code(Exit::finished);
    }

    // Strings of a range stay where they are, as no pointer could follow them. Each may only use
    // the room up to the next string's start, and one that shrinks does not lend its spare bytes
    // to a neighbour.
    int range(const Table& table, const Block& b, std::vector<Place>& places, unsigned& changed) {
        const Layout& l = b.layout;
        if (l.end >= file.size())
            return refuse(c, Exit::outside_file, call.file, "the range %s-%s runs past the file's end at %s",
                          hex(l.start).c_str(), hex(l.end).c_str(), hex(file.size()).c_str());
        // In order of offset, each string's neighbour gives the end of its room, and two at the
        // same offset stand side by side for the check below.
        std::sort(places.begin(), places.end(),
                  [](const Place& x, const Place& y) { return x.s->offset < y.s->offset; });
        for (std::size_t i = 0; i < places.size(); ++i) {
            const ScriptString& s = *places[i].s;
            // A fixed record must start on a record boundary: with 16-byte records from $100, $110
            // is accepted and $108 is not.
            const bool inside =
                s.offset >= l.start && s.offset <= l.end && (!l.fixed || (s.offset - l.start) % *l.fixed == 0);
            if (!inside || (i > 0 && places[i - 1].s->offset == s.offset))
                return at_line(Exit::refused_text, s.line,
                               "string " + std::to_string(s.number) + " at " + hex(s.offset) + " is not " +
                                   (l.fixed ? "a record" : "a string") + " of its own in the range " + hex(l.start) +
                                   "-" + hex(l.end));
        }
        unsigned over = 0;
        std::vector<unsigned> long_ones;
        // Without a #fill line, 00 is what gets stripped from records.
        const unsigned char fill = b.fill.value_or(0);
        Bytes end_key;
        for (const Entry& e : table.entries)
            if (e.kind == Kind::end && end_key.empty()) end_key = e.key;
        for (std::size_t i = 0; i < places.size(); ++i) {
            Place& p = places[i];
            // One past the room's last byte: the next record's start, the next listed string's
            // offset, or for the last string the byte after the range.
            const std::uint64_t next = l.fixed                 ? p.s->offset + *l.fixed
                                       : i + 1 < places.size() ? places[i + 1].s->offset
                                                               : l.end + 1;
            const std::string_view room = std::string_view(file).substr(p.s->offset, next - p.s->offset);
            const Decoded d = l.fixed ? decode(table, record_text(room, fill), false) : decode(table, room, true);
            // A record is compared and kept whole, fill included, while a string in a plain range
            // is only its bytes up to the end token.
            if (const int failed = bytes_of(table, b, p, l.fixed ? room : room.substr(0, d.length), d)) return failed;
            changed += p.changed ? 1 : 0;
            p.at = p.s->offset;
            // Strings that are too long are gathered rather than refused at the first, so the
            // message can give the total overrun and the numbers concerned.
            if (p.bytes.size() > room.size()) {
                over += static_cast<unsigned>(p.bytes.size() - room.size());
                long_ones.push_back(p.s->number);
                continue;
            }
            // An unchanged string is neither padded nor written, so whatever follows its end token
            // in the room stays too.
            if (!p.changed) continue;
            // The rest of the room: the fill, else end tokens.
            for (std::size_t k = p.bytes.size(); k < room.size(); ++k)
                p.bytes.push_back(b.fill || l.fixed || end_key.empty()
                                      ? static_cast<char>(fill)
                                      : end_key[(k - p.bytes.size()) % end_key.size()]);
        }
        if (!long_ones.empty()) {
            // `places` is in order of offset, which need not be that of the numbers; sorting makes
            // the message name the lowest and the highest.
            std::sort(long_ones.begin(), long_ones.end());
            return in_block(Exit::no_room, b,
                            std::to_string(over) + " bytes over; " +
                                (long_ones.size() == 1 ? "string " + std::to_string(long_ones[0]) + " does not fit"
                                                       : "strings " + std::to_string(long_ones.front()) + " to " +
                                                             std::to_string(long_ones.back()) + " do not fit"));
        }
        // Runs only when every string fits, and each changed one has been padded to its room, so
        // the file keeps its length.
        for (const Place& p : places)
            if (p.changed) out.replace(p.at, p.bytes.size(), p.bytes);
        return kit::exit_code(Exit::finished);
    }
};

}  // namespace

// Reads everything, applies all blocks to a copy in memory and writes the file once at the end. If
// any block is refused, the file on disk is not touched, even for blocks that went through.
int insert(const Call& call, Console c) {
    Bytes text;
    if (const int failed = read_whole(c, call.script, text)) return failed;
    std::vector<Block> blocks;
    if (auto refused = parse_script(text, blocks))
        return refuse(c, Exit::refused_text, call.script, "%s", refused->c_str());
    text = Bytes();
    Bytes file;
    if (const int failed = read_whole(c, call.file, file)) return failed;
    // All blocks share this copy, so their changes add up, while `file` stays as it was read.
    Bytes out = file;
    std::map<std::string, std::unique_ptr<Table>> tables;
    std::string report;
    unsigned changed_total = 0;
    for (Block& b : blocks) {
        const std::string path = table_path(call, b);
        // The reference is to the map's own slot, empty when a path is first met. Blocks that name
        // the same path therefore have the table read only once.
        auto& table = tables[path];
        if (!table) {
            table = std::make_unique<Table>();
            if (const int failed = read_table(c, path.c_str(), *table)) return failed;
        }
        if (!b.layout.fixed && !table->has_end)
            return refuse(c, Exit::refused_text, path.c_str(),
                          "the table has no end token (/XX=text), so no string would end: add the one the game uses");
        // Joining needs the table, which says whether line breaks are text, so it waits until
        // here. It must come before the places are made, because the joined text is what gets
        // compared and encoded.
        for (ScriptString& s : b.strings) join_lines(s, table->breaks_are_text);
        std::vector<Place> places;
        for (const ScriptString& s : b.strings)
            if (!s.same_as) places.push_back(Place{&s, {}, false, 0});
        Run run{call, c, file, out, call.script, path};
        unsigned changed = 0;
        const int failed =
            b.layout.pointers ? run.pointers(*table, b, places, changed) : run.range(*table, b, places, changed);
        // Leaves before the write and the report, so nothing is announced that was not done.
        if (failed) return failed;
        changed_total += changed;
        report += "Block " + b.layout.name + ": " + std::to_string(b.strings.size()) + " string" +
                  (b.strings.size() == 1 ? "" : "s") + ", " + std::to_string(changed) + " changed\n";
    }
    // With no change the file is not written at all.
    if (changed_total > 0) {
        if (const int failed = write_whole(c, call.file, out)) return failed;
    }
    // Printed only after the write succeeded, since the lines tell of strings already in the file.
    std::fputs(report.c_str(), c.out);
    if (changed_total == 0)
        std::fprintf(c.out, "No string changed: %s is as it was\n", call.file);
    else
        std::fprintf(c.out, "Inserted %u changed string%s into %s\n", changed_total, changed_total == 1 ? "" : "s",
                     call.file);
    return kit::exit_code(Exit::finished);
}

}  // namespace textpack
