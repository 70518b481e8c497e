/*
 * Turns the text of a hints file into lists of addresses, ranges and tables, or into a refusal
 * that names the line at fault. read_hints cuts the text into lines, strips comments, splits the
 * rest into words and chooses a branch by the first word; that branch checks its operands before
 * it appends to a list. The first bad line ends the reading, and the hints gathered before it stay
 * in the result beside the refusal.
 */
#include "seamwalk/hints.h"

#include <charconv>

namespace seamwalk {

namespace {

// The words of a line, split at blanks and tabs.
std::vector<std::string_view> words_of(std::string_view line) {
    // The words are views into the caller's text, valid only as long as it is.
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at < line.size();) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
        // Trailing blanks leave `at` at the line's end, where an empty word would otherwise be
        // added and upset the counts of operands.
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// The prefix is stripped here because from_chars takes none in base 16: "$C0F3" and "0xC0F3" both
// give C0F3, and "$" alone is left empty and gives nothing.
std::optional<std::uint32_t> number(std::string_view text, int base) {
    if (base == 16) {
        if (text.starts_with('$'))
            text.remove_prefix(1);
        else if (text.starts_with("0x") || text.starts_with("0X"))
            text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be digits, so "C0G" fails on `end`; a value over 32 bits fails on `ec`
    // instead of being cut short.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

HintsRead read_hints(std::string_view path, std::string_view text, std::uint32_t first, std::uint32_t last) {
    HintsRead read;
    std::size_t line_number = 0;
    // Holds line_number by reference, so a refusal carries the line being read when it is called.
    const auto refuse = [&](std::string reason) {
        read.refusal = symbols::Refusal{std::string(path), line_number, std::move(reason)};
        return read;
    };
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++line_number;
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        // words_of does not split at a carriage return, so one left here would stick to the last
        // word and make its number fail.
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::vector<std::string_view> w = words_of(line);
        if (w.empty()) continue;
        const std::string kind(w[0]);
        // An address of the walked range, or the reason it is none.
        std::string why;
        const auto address = [&](std::string_view word) -> std::optional<std::uint32_t> {
            const auto a = number(word, 16);
            if (!a)
                why = std::string("\"").append(word).append("\" is no hexadecimal address");
            else if (*a < first || *a > last)
                why = std::string("the address ").append(word).append(" lies outside the walked range");
            // `why` is fresh for each line and is never cleared, so a caller must return on the
            // first failure.
            return why.empty() ? a : std::nullopt;
        };
        if (kind == "code" || kind == "pointer") {
            if (w.size() != 2) return refuse(kind + " takes one address");
            const auto a = address(w[1]);
            if (!a) return refuse(why);
            (kind == "code" ? read.hints.code : read.hints.pointers).push_back(*a);
        } else if (kind == "data" || kind == "words") {
            if (w.size() != 2) return refuse(kind + " takes a range, FIRST-LAST");
            const std::size_t dash = w[1].find('-');
            if (dash == std::string_view::npos) return refuse(kind + " takes a range, FIRST-LAST");
            const auto a = address(w[1].substr(0, dash));
            if (!a) return refuse(why);
            const auto b = address(w[1].substr(dash + 1));
            if (!b) return refuse(why);
            if (*b < *a) return refuse(std::string("the range ").append(w[1]).append(" ends before it starts"));
            // Both ends count, so an even difference means an odd number of bytes: D7B6-D7C5
            // differs by 15 and holds 16 bytes, 8 words.
            if (kind == "words" && (*b - *a) % 2 == 0)
                return refuse(std::string("the range ").append(w[1]).append(" holds no whole number of words"));
            (kind == "data" ? read.hints.data : read.hints.words).push_back({*a, *b});
        } else if (kind == "rts-table" || kind == "table") {
            if (w.size() != 4) return refuse(kind + " takes LO HI ENTRIES");
            const auto low = address(w[1]);
            if (!low) return refuse(why);
            const auto high = address(w[2]);
            if (!high) return refuse(why);
            const auto entries = number(w[3], 10);
            // Refusing zero also keeps `*entries - 1` below from wrapping.
            if (!entries || *entries == 0)
                return refuse(std::string("\"").append(w[3]).append("\" is no count of entries"));
            // Interleaved words step by two, two tables by one.
            const std::uint32_t stride = *high == *low + 1 ? 2 : 1;
            // The last entry's bytes, in 64 bits because a large count would overflow 32. Four
            // entries from C100 and C101 step by two and end at C106 and C107. JumpTables::find
            // tells words from split tables by the same test, high == low + 1, so the two must
            // agree.
            const std::uint64_t end_low = std::uint64_t{*low} + std::uint64_t{stride} * (*entries - 1);
            const std::uint64_t end_high = std::uint64_t{*high} + std::uint64_t{stride} * (*entries - 1);
            if (end_low > last || end_high > last)
                return refuse("the table's " + std::to_string(*entries) + " entries run past the walked range");
            read.hints.tables.push_back({*low, *high, *entries, kind == "rts-table"});
        } else {
            return refuse(
                std::string("\"").append(kind).append("\" is no hint: code, data, words, rts-table, table or pointer"));
        }
        if (end == text.size()) break;
    }
    return read;
}

}  // namespace seamwalk
