// The table file, and decoding by it.

#include <algorithm>
#include <string>

#include "textpack/steps.h"

namespace textpack {

namespace {

// Reads a table file into entries, and turns bytes back into script text by them. parse_table()
// takes the text line by line and stops at the first line it refuses; with the lines read, it
// builds two tries and an index by key, which refer to entries by their place in the vector.
// decode() asks Table::longest() for the longest key at each position and writes bytes without a
// usable entry as <$XX>. The UTF-8 checks also serve the search command.
int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An even number of hexadecimal digits, at least two.
std::optional<Bytes> key_bytes(std::string_view text) {
    // The even length also keeps text[i + 1] in range below.
    if (text.empty() || text.size() % 2 != 0) return std::nullopt;
    Bytes key;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        key.push_back(static_cast<char>(high << 4 | low));
    }
    return key;
}

// The length of the UTF-8 sequence at the front of `text`, 0 when it is none.
std::size_t utf8_length(std::string_view text) {
    // Reads the first byte unchecked, so `text` must not be empty; valid_utf8() and
    // utf8_character() both see to that.
    const auto b = static_cast<unsigned char>(text[0]);
    std::size_t n = 0;
    unsigned least = 0;
    if (b < 0x80) return 1;
    // C0 and C1 could begin only overlong forms of ASCII, F5 and above only values past 10FFFF,
    // and 80 to BF are continuation bytes: all of these give 0.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2, least = 0x80;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, least = 0x800;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, least = 0x10000;
    else
        return 0;
    if (text.size() < n) return 0;
    // The mask keeps the lead byte's payload bits: 1F, 0F or 07 for 2, 3 or 4 bytes. E3 81 82
    // starts as 3, becomes C1 and ends as 3042.
    unsigned value = b & (0x7Fu >> n);
    for (std::size_t i = 1; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) return 0;
        value = value << 6 | (c & 0x3F);
    }
    // Refuses overlong forms, such as E0 80 80 for 0, and the surrogates, which UTF-8 does not
    // encode.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return n;
}

std::string line_message(std::size_t line, const std::string& text) {
    return "line " + std::to_string(line) + ": " + text;
}

// Each byte on its own, always two digits: 0A goes out as <$0A>.
void escape(std::string& out, std::string_view bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += "<$";
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
        out.push_back('>');
    }
}

}  // namespace

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_length(text.substr(i));
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t utf8_character(std::string_view text) {
    const std::size_t n = text.empty() ? 0 : utf8_length(text);
    // A malformed byte counts as one character, so a caller that advances by the result gets past
    // it. Only empty text gives 0.
    return n == 0 ? std::min<std::size_t>(1, text.size()) : n;
}

// Gives nothing on success and the message on refusal. The table is cleared first, and a refusal
// can leave it part filled and without its tries, so it is for use only after success.
std::optional<std::string> parse_table(std::string_view text, Table& table) {
    table = Table{};
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::map<Bytes, std::size_t> first_line;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t eol = text.find('\n');
        // On a last line without a line feed `eol` is npos, and substr() then takes all that is
        // left.
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!valid_utf8(line))
            return line_message(number, "the table is not UTF-8: convert it with iconv -f SHIFT_JIS -t UTF-8");
        if (line.empty() || line[0] == '#') continue;
        Entry e;
        const char mark = line[0];
        if (mark == '@' || mark == '!')
            return line_message(number,
                                "table switching (@ and ! lines) and old kana marks are not read: take the line "
                                "out, or write the kana it makes as entries");
        // Taken off before the key is read, as key_bytes() accepts hexadecimal digits only; `mark`
        // still holds it for the switch below.
        if (mark == '/' || mark == '*' || mark == '$') line.remove_prefix(1);
        // The first equals sign ends the key, so 3D== gives the text "=".
        const std::size_t equals = line.find('=');
        const std::string_view hex_part = line.substr(0, equals);
        std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        const auto key = key_bytes(hex_part);
        if (!key) {
            if (mark == '/')
                return line_message(number, "an end token without bytes (/TEXT): give its bytes, as /FF=<END>");
            return line_message(number,
                                "not an entry: HEX=text, the key an even number of hexadecimal digits, is expected");
        }
        e.key = *key;
        switch (mark) {
        case '/': e.kind = Kind::end; break;
        case '*': e.kind = Kind::line_break; break;
        case '$': e.kind = Kind::linked; break;
        default: e.kind = Kind::text; break;
        }
        // Tested before the empty text is refused, so *FE and *FE= are both allowed. One such
        // entry changes how line breaks are read for the whole table.
        if (e.kind == Kind::line_break && value.empty()) {
            value = "\n";
            table.breaks_are_text = true;
        } else if (equals == std::string_view::npos || value.empty()) {
            return line_message(number, "an empty text (HEX=): give the entry a text");
        }
        if (e.kind == Kind::linked) {
            // The last comma divides, so a label may hold commas itself: $F0=a,b,2 has the label
            // "a,b" and 2 parameter bytes. A comma at 0 would leave no label.
            const std::size_t comma = value.rfind(',');
            unsigned params = 0;
            if (comma == std::string_view::npos || comma == 0 || !decimal_number(value.substr(comma + 1), 255, params))
                return line_message(number, "a linked entry is $HEX=label,N: its label and its bytes of parameters");
            e.params = params;
            value = value.substr(0, comma);
        }
        e.text = std::string(value);
        // emplace() leaves an existing key as it was, so `at` still gives the line of the first
        // one.
        if (const auto [at, added] = first_line.emplace(e.key, number); !added)
            return line_message(number, "the key " + std::string(hex_part) + " is given twice (first on line " +
                                            std::to_string(at->second) + ")");
        table.has_end = table.has_end || e.kind == Kind::end;
        table.entries.push_back(std::move(e));
    }
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const Entry& e = table.entries[i];
        table.texts.add(e.text, i);
        table.keys.add(e.key, i);
        table.by_key.emplace(e.key, i);
    }
    table.texts.finish();
    table.keys.finish();
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const Entry& e = table.entries[i];
        if (e.kind == Kind::end) table.ends.push_back(i);
        // Tries each shorter front of the key against the full index. With keys 81 and 814000,
        // length 1 finds 81: lookahead becomes 3 - 1 = 2 and the entry of 81 is marked.
        for (std::size_t length = 1; length < e.key.size(); ++length)
            if (auto shorter = table.by_key.find(e.key.substr(0, length)); shorter != table.by_key.end()) {
                table.lookahead = std::max(table.lookahead, e.key.size() - length);
                table.entries[shorter->second].begins_longer = true;
            }
    }
    if (table.entries.empty()) return std::string("the table has no entries");
    return std::nullopt;
}

// Node 0 is the root and no edge leads back to it, so 0 can stand for "no node". The root's edges
// go into `first` and not its `next`, as step() reads them there.
void Table::Trie::add(std::string_view word, std::size_t entry) {
    std::uint32_t node = 0;
    for (char ch : word) {
        const auto byte = static_cast<unsigned char>(ch);
        std::uint32_t to = step(node, byte);
        if (to == 0) {
            to = static_cast<std::uint32_t>(nodes.size());
            if (node == 0)
                first[byte] = to;
            else
                nodes[node].next.emplace_back(byte, to);
            // May move all the nodes, so the walk holds an index and no reference to a node.
            nodes.emplace_back();
        }
        node = to;
    }
    nodes[node].entries.push_back(entry);
}

// step() looks only at the slots of a node that has them, so an edge added to its `next` after
// this would not be found.
void Table::Trie::finish() {
    for (Node& n : nodes) {
        if (n.next.size() < 16) continue;
        n.by_byte.assign(256, 0);
        for (const auto& [b, to] : n.next) n.by_byte[b] = to;
    }
}

// Goes on past a match in case a longer key follows, and falls back to the last match. With keys
// 81 and 8140, the bytes 81 41 give the entry of 81. Null when no key fits; the pointer is into
// `entries`.
const Entry* Table::longest(std::string_view bytes) const {
    const Entry* found = nullptr;
    std::uint32_t node = 0;
    for (char ch : bytes) {
        node = keys.step(node, static_cast<unsigned char>(ch));
        if (node == 0) break;
        if (!keys.nodes[node].entries.empty()) found = &entries[keys.nodes[node].entries.front()];
    }
    return found;
}

// `line_start` says whether the text written so far ends a line, where a # or // would change
// meaning in the script.
Decoded decode(const Table& table, std::string_view bytes, bool to_end) {
    Decoded d;
    bool line_start = true;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Entry* e = table.longest(bytes.substr(at));
        if (!e) {
            escape(d.text, bytes.substr(at, 1));
            ++at;
            line_start = false;
            continue;
        }
        const std::size_t length = e->key.size() + e->params;
        // A linked entry cut by the end, or a text that the script's reader
        // would take for a directive or a comment, goes out as its bytes.
        if (length > bytes.size() - at || (line_start && (e->text.starts_with('#') || e->text.starts_with("//")))) {
            // A cut entry has fewer bytes left than `length`, so the smaller count is both written
            // and skipped.
            escape(d.text, bytes.substr(at, std::min(length, bytes.size() - at)));
            at += std::min(length, bytes.size() - at);
            line_start = false;
            continue;
        }
        d.text += e->text;
        // The label is followed by its parameters as bytes: with $F0=[wait],1 the bytes F0 05
        // become [wait]<$05>.
        if (e->kind == Kind::linked) escape(d.text, bytes.substr(at + e->key.size(), e->params));
        at += length;
        // This break is layout only; script_text() takes it out again under the same flag.
        if (e->kind == Kind::line_break && !table.breaks_are_text) d.text.push_back('\n');
        line_start = d.text.ends_with('\n');
        if (e->kind == Kind::end && to_end) {
            d.ended = true;
            break;
        }
    }
    // Counts the bytes of the closing end token too.
    d.length = at;
    return d;
}

std::string script_text(const Table& table, std::string_view decoded) {
    std::string text(decoded);
    if (!table.breaks_are_text) std::erase(text, '\n');
    return text;
}

int read_table(Console c, const char* path, Table& table) {
    Bytes text;
    if (const int failed = read_whole(c, path, text)) return failed;
    // Passed as an argument to "%s", as the message may quote the table and a percent sign in it
    // must not act as a format.
    if (auto refused = parse_table(text, table)) return refuse(c, Exit::refused_text, path, "%s", refused->c_str());
    return kit::exit_code(Exit::finished);
}

}  // namespace textpack
