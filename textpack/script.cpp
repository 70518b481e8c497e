// The script: its blocks, spaces and strings, read back from the text dump
// wrote or a translator edited.

#include <algorithm>
#include <string>

#include "textpack/steps.h"

namespace textpack {

namespace {

// Gives -1 for anything but a hexadecimal digit; hex_number tests for that before it converts the
// result to unsigned.
int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The words are views into the line and are valid only as long as its text is. Runs of blanks
// count as one separator, and a blank line gives no words at all.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    words.reserve(8);  // a directive's, in one allocation
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The same limit as for the command line, so an offset accepted there can be read back from the
// script. Two such numbers add up without overflow in 64 bits.
constexpr std::uint64_t number_limit = std::uint64_t(1) << 48;

// The outputs may already be changed when this returns false, so callers must drop them then.
bool hex_range(std::string_view text, std::uint64_t& start, std::uint64_t& end) {
    const std::size_t dash = text.find('-');
    return dash != std::string_view::npos && hex_number(text.substr(0, dash), number_limit, start) &&
           hex_number(text.substr(dash + 1), number_limit, end) && start <= end;
}

bool at_pair(std::string_view text, Layout& layout) {
    const std::size_t colon = text.find(':');
    layout.at_given = colon != std::string_view::npos && hex_number(text.substr(0, colon), 0xFFFF, layout.at_address) &&
                      hex_number(text.substr(colon + 1), number_limit, layout.at_offset);
    return layout.at_given;
}

std::string at_line(std::size_t line, const std::string& text) { return "line " + std::to_string(line) + ": " + text; }

// The #block line's words after its name, up to "table".
std::optional<std::string> read_layout(const std::vector<std::string_view>& w, Layout& layout) {
    // One text answers every malformed #block line; parse_script puts the line number before it.
    const std::string usage =
        "a block is #block NAME pointers OFFSET count N [split OFFSET] [stride S] at ADDRESS:OFFSET table FILE, "
        "or #block NAME range START-END [fixed LENGTH] [at ADDRESS:OFFSET] table FILE";
    // Guards the fixed words read below: #block, the name, the kind and its offset or range.
    if (w.size() < 4) return usage;
    layout.name = std::string(w[1]);
    layout.pointers = w[2] == "pointers";
    if (!layout.pointers && w[2] != "range") return usage;
    if (layout.pointers ? !hex_number(w[3], number_limit, layout.offset) : !hex_range(w[3], layout.start, layout.end))
        return usage;
    // Remembers that a stride was given, so that the default for split tables does not overwrite
    // it.
    bool stride = false;
    // The rest comes in pairs of key and value, in any order. A key that is unknown, or that
    // belongs to the other kind of block, such as count in a range block, leaves ok false and is
    // refused.
    for (std::size_t i = 4; i + 1 < w.size(); i += 2) {
        const std::string_view key = w[i], value = w[i + 1];
        bool ok = false;
        if (layout.pointers && key == "count")
            ok = decimal_number(value, 65536, layout.count) && layout.count > 0;
        else if (layout.pointers && key == "split")
            ok = hex_number(value, number_limit, layout.split.emplace());
        else if (layout.pointers && key == "stride")
            ok = (stride = decimal_number(value, 65536, layout.stride)) && layout.stride > 0;
        else if (!layout.pointers && key == "fixed") {
            unsigned length = 0;
            ok = decimal_number(value, 65536, length) && length > 0;
            layout.fixed = length;
        } else if (key == "at")
            ok = at_pair(value, layout);
        if (!ok) return usage;
    }
    // The loop stops before a key without a value. In #block b range 0-FF fixed there are five
    // words, so the loop never runs and the odd remainder of 1 is caught here.
    if ((w.size() - 4) % 2 != 0) return usage;
    // Done after the loop because split and stride may come in either order.
    if (layout.split && !stride) layout.stride = 1;
    // A written count of 0 was already refused in the loop, so a 0 here means that no count was
    // given.
    if (layout.pointers && (layout.count == 0 || !layout.at_given)) return usage;
    return std::nullopt;
}

// What the finished block must hold: every pointer's string, and shared
// strings that name one of their own.
std::optional<std::string> check_block(const Block& b) {
    // Numbers are at most 65535: an array by number, not a tree.
    std::vector<const ScriptString*> by_number(std::size_t{b.layout.count} + 1);
    // The pointers aim into b.strings, which must not grow while they are in use. Strings of a
    // range block are not bound by the count, so the array grows to fit their numbers.
    for (const ScriptString& s : b.strings) {
        if (s.number >= by_number.size()) by_number.resize(std::size_t{s.number} + 1);
        by_number[s.number] = &s;
    }
    // Only a block of pointers must be complete; the numbers in a range block may have gaps.
    if (b.layout.pointers) {
        for (unsigned n = 0; n < b.layout.count; ++n)
            if (!by_number[n])
                return at_line(b.line, "block " + b.layout.name + ": pointer " + std::to_string(n) + " has no #string");
    }
    for (const ScriptString& s : b.strings) {
        if (!s.same_as) continue;
        // The number after = may be as large as 65535, beyond the array's end, so it is tested
        // before it is used as an index.
        const ScriptString* to = *s.same_as < by_number.size() ? by_number[*s.same_as] : nullptr;
        // The target must hold text itself, which rules out chains and loops: with #string 2 = 1,
        // a line #string 5 = 2 is refused, and so is #string 5 = 5.
        if (!to || to->same_as)
            return at_line(s.line, "#string " + std::to_string(s.number) + " = " + std::to_string(*s.same_as) +
                                       " names no string of its own");
        // Empty lines after a shared string are allowed, since they only space out the script.
        if (std::any_of(s.lines.begin(), s.lines.end(), [](const auto& l) { return !l.second.empty(); }))
            return at_line(s.lines.front().first, "a shared string (#string N = M) has no text of its own");
    }
    return std::nullopt;
}

}  // namespace

// Takes one optional prefix, 0x or $, and then digits only. An empty text leaves value untouched,
// while a failure further on leaves the digits read so far in it.
bool hex_number(std::string_view text, std::uint64_t most, std::uint64_t& value) {
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    else if (text.starts_with('$'))
        text.remove_prefix(1);
    if (text.empty()) return false;
    value = 0;
    for (char ch : text) {
        const int d = digit(ch);
        // Tests before multiplying, so value can neither pass the limit nor overflow. With most
        // 0xFF and value 0xF, the digit F gives (255 - 15) / 16 = 15 and is accepted; one more
        // digit is refused. The subtraction needs most to be at least 15.
        if (d < 0 || value > (most - static_cast<unsigned>(d)) / 16) return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}

// Takes digits only, without sign or prefix, and accepts 0, so callers that need at least 1 must
// test for it.
bool decimal_number(std::string_view text, unsigned most, unsigned& value) {
    if (text.empty()) return false;
    value = 0;
    for (char ch : text) {
        // The same test as in hex_number, in base 10: with most 65536 and value 6553, a 6 passes
        // because 65530 / 10 is 6553, but a 7 fails because 65529 / 10 is 6552. Here most must be
        // at least 9.
        if (ch < '0' || ch > '9' || value > (most - static_cast<unsigned>(ch - '0')) / 10) return false;
        value = value * 10 + static_cast<unsigned>(ch - '0');
    }
    return true;
}

// With the pair 8000:10, address 0x8123 gives offset 0x133, and 0x7FFF gives nothing because it
// lies before the pair. The result is not compared with the file's size; that is left to the
// caller.
std::optional<std::uint64_t> offset_of(const Layout& layout, std::uint64_t address) {
    if (address < layout.at_address) return std::nullopt;
    return layout.at_offset + (address - layout.at_address);
}

// The reverse of offset_of, with an upper bound as well, because the address must fit a 16-bit
// pointer. With 8000:10 the last offset that has an address is 0x800F, which gives 0xFFFF.
std::optional<std::uint64_t> address_of(const Layout& layout, std::uint64_t offset) {
    if (offset < layout.at_offset) return std::nullopt;
    const std::uint64_t address = layout.at_address + (offset - layout.at_offset);
    if (address > 0xFFFF) return std::nullopt;
    return address;
}

// Writes the words that read_layout takes, so a change to either must be made in both. It stops
// before the table, which parse_script requires at the end of the line.
std::string block_line(const Layout& l) {
    std::string line = "#block " + l.name;
    if (l.pointers) {
        line += " pointers " + hex(l.offset) + " count " + std::to_string(l.count);
        if (l.split) line += " split " + hex(*l.split);
        // A stride equal to the default is left out. With split tables a stride of 2 must be
        // written, because read_layout would otherwise set it to 1.
        if (l.stride != (l.split ? 1u : 2u)) line += " stride " + std::to_string(l.stride);
    } else {
        line += " range " + hex(l.start) + "-" + hex(l.end);
        if (l.fixed) line += " fixed " + std::to_string(*l.fixed);
    }
    if (l.at_given) line += " at " + hex(l.at_address) + ":" + hex(l.at_offset);
    return line;
}

// Reads the script line by line into blocks, and returns nothing on success or a message with the
// line number at the first error. After an error, blocks may hold what was read until then and
// must not be used.
std::optional<std::string> parse_script(std::string_view text, std::vector<Block>& blocks) {
    blocks.clear();
    // A byte order mark would keep the first line from starting with # or //, so it would be taken
    // for text.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // The string that text lines are added to, or null where text is not allowed. It points into
    // the block's vector, which may move its elements when it grows, so it is set anew after each
    // push_back.
    ScriptString* current = nullptr;
    std::vector<bool> numbers(65536);  // the block's #string numbers so far
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        // The last line may lack its line break: find then gives npos, substr takes all that is
        // left, and the text is emptied.
        const std::size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!valid_utf8(line)) return at_line(number, "the script is not UTF-8");
        // This holds inside a string too, so a line of text cannot begin with //. Nor can it begin
        // with #, which marks a directive.
        if (line.starts_with("//")) continue;
        if (!line.starts_with('#')) {
            if (current) {
                // Empty lines are kept here, since they can be part of the string's text; before a
                // #string line they are skipped. The line number is stored for later messages.
                current->lines.emplace_back(number, std::string(line));
            } else if (!words_of(line).empty()) {
                return at_line(number, "text before any #string line");
            }
            continue;
        }
        // The line starts with #, so there is at least one word and w[0] exists.
        const std::vector<std::string_view> w = words_of(line);
        const std::string_view directive = w[0];
        if (directive == "#block") {
            // A block is checked only once the next one begins, or after the loop for the last,
            // because a shared string may name one that comes later.
            if (!blocks.empty())
                if (auto refused = check_block(blocks.back())) return refused;
            // The file name is cut from the line itself and not taken from the words, so it may
            // contain blanks: after the 7 characters of the separator, everything to the end of
            // the line belongs to it.
            const std::size_t table = line.find(" table ");
            Block b;
            b.line = number;
            if (auto refused = read_layout(words_of(line.substr(0, table)), b.layout)) return at_line(number, *refused);
            if (table == std::string_view::npos || line.substr(table + 7).empty())
                return at_line(number, "the block names no table: end its line with table FILE");
            b.table = std::string(line.substr(table + 7));
            blocks.push_back(std::move(b));
            current = nullptr;
            // String numbers need to be unique only within their block.
            numbers.assign(numbers.size(), false);
            continue;
        }
        if (blocks.empty()) return at_line(number, std::string(directive) + " before any #block line");
        Block& b = blocks.back();
        if (directive == "#space") {
            Space s{0, 0, number};
            if (w.size() != 2 || !hex_range(w[1], s.start, s.end))
                return at_line(number, "a space is #space START-END, in hexadecimal");
            b.spaces.push_back(s);
            // Ends the string before it: text after a #space or #fill line is refused until the
            // next #string.
            current = nullptr;
        } else if (directive == "#fill") {
            std::uint64_t value = 0;
            if (w.size() != 2 || !hex_number(w[1], 0xFF, value))
                return at_line(number, "a fill is #fill XX, one byte in hexadecimal");
            // The limit of 0xFF above means that the cast loses nothing.
            b.fill = static_cast<unsigned char>(value);
            current = nullptr;
        } else if (directive == "#string") {
            ScriptString s;
            s.line = number;
            unsigned same = 0;
            std::uint64_t offset = 0;
            // Three words are a string with its own text, as in #string 3 1F0; four with = are a
            // shared one, as in #string 5 = 2.
            if (w.size() != 3 && !(w.size() == 4 && w[2] == "="))
                return at_line(number, "a string is #string N OFFSET, or #string N = M for a shared one");
            // The limit of 65535 also keeps the number within the array that marks the numbers
            // already used.
            if (!decimal_number(w[1], 65535, s.number))
                return at_line(number, "a string's number is decimal: #string N OFFSET");
            if (w.size() == 4) {
                // Whether string M exists is left to check_block, since it may not have been read
                // yet.
                if (!b.layout.pointers || !decimal_number(w[3], 65535, same))
                    return at_line(number, "#string N = M shares pointer M's string, in a block of pointers");
                s.same_as = same;
            } else if (!hex_number(w[2], number_limit, offset)) {
                return at_line(number, "a string's offset is hexadecimal: #string N OFFSET");
            }
            // Stays 0 for a shared string, which has no offset of its own in the script.
            s.offset = offset;
            if (b.layout.pointers && s.number >= b.layout.count)
                return at_line(number, "#string " + std::to_string(s.number) + " names no pointer: block " +
                                           b.layout.name + " has " + std::to_string(b.layout.count));
            if (numbers[s.number]) return at_line(number, "#string " + std::to_string(s.number) + " is given twice");
            numbers[s.number] = true;
            b.strings.push_back(std::move(s));
            current = &b.strings.back();
        } else {
            return at_line(
                number, "unknown directive " + std::string(directive) + ": expected #block, #space, #fill or #string");
        }
    }
    // Also reached by a script that is empty or holds only comments and blank lines.
    if (blocks.empty()) return std::string("the script has no #block line");
    return check_block(blocks.back());
}

// Builds the string's text from its script lines and records in line_starts[i] where line i begins
// in it. The lines AB, an empty one and C give AB, two breaks and C with starts 0, 3 and 4 when
// breaks are text; otherwise they give ABC with starts 0, 2 and 2. Both results are cleared first,
// so it can be called again.
void join_lines(ScriptString& s, bool breaks_are_text) {
    s.text.clear();
    s.line_starts.clear();
    // The break that ends the text's last line is the script's, not the text's.
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        // The break goes in before the start is recorded, so a line's start is its own first
        // character and the break counts to the line before.
        if (i > 0 && breaks_are_text) s.text.push_back('\n');
        s.line_starts.push_back(s.text.size());
        s.text += s.lines[i].second;
    }
}

}  // namespace textpack
