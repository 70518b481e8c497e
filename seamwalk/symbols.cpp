#include "seamwalk/symbols.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <span>

#include "common/failure.h"
#include "common/ines.h"
#include "common/replacefile.h"
#include "common/textwriter.h"
#include "seamwalk/hexfmt.h"
#include "seamwalk/indextable.h"
#include "seamwalk/opcodes.h"

namespace seamwalk::symbols {

namespace {

// Mesen's memory types: where ADDR counts from. Mesen before version 2
// wrote a letter for each; its "G", the registers, are CPU addresses. A
// type of a name not here is left out, as Mesen holds types of other
// machines and memories; a letter not here is no Mesen's.
enum class Base { prg_rom, cpu };
struct MemoryType {
    std::string_view name;
    Base base;
    std::uint32_t start;  // for CPU addresses
};
constexpr MemoryType memory_types[] = {
    {"NesPrgRom", Base::prg_rom, 0},   {"NesInternalRam", Base::cpu, 0x0000},
    {"NesWorkRam", Base::cpu, 0x6000}, {"NesSaveRam", Base::cpu, 0x6000},
    {"NesMemory", Base::cpu, 0x0000},  {"P", Base::prg_rom, 0},
    {"R", Base::cpu, 0x0000},          {"S", Base::cpu, 0x6000},
    {"W", Base::cpu, 0x6000},          {"G", Base::cpu, 0x0000},
};

// Setting bit 0x20 folds letters to lower case and leaves '.' as it is. The length goes first, as
// the iterator would otherwise point before the start of s.
bool ends_with_nocase(std::string_view s, std::string_view end) {
    if (s.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), s.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) { return (a | 0x20) == (b | 0x20); });
}

// CR is taken from the end alone, so that lines ending in CRLF read like those ending in LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Each character's value as a hex digit, or 16 for none.
constexpr std::array<std::uint8_t, 256> hex_digits = [] {
    std::array<std::uint8_t, 256> digits{};
    // 16 is the first value that no digit has, so hex finds a bad character with one comparison.
    digits.fill(16);
    for (std::size_t d = 0; d < 10; ++d) digits['0' + d] = static_cast<std::uint8_t>(d);
    for (std::size_t d = 0; d < 6; ++d) digits['A' + d] = digits['a' + d] = static_cast<std::uint8_t>(10 + d);
    return digits;
}();

// Hex digits, all of `s` and at least one, into `value` (at most 32 bits).
bool hex(std::string_view s, std::uint32_t& value) {
    // Eight digits fill 32 bits, so the shifts below push no set bit out. On a bad character,
    // value is left with the digits before it.
    if (s.empty() || s.size() > 8) return false;
    value = 0;
    for (char c : s) {
        // A plain char may be negative and would index before the table.
        const std::uint8_t d = hex_digits[static_cast<unsigned char>(c)];
        if (d > 15) return false;
        value = value << 4 | d;
    }
    return true;
}

// What each character may be in a name: none, or of a name, and then
// perhaps a digit (not first) or the '@' some assemblers refuse.
enum : std::uint8_t { of_name = 1, digit = 2, at_sign = 4 };
// An entry left at 0 may not stand in a name. The kinds are bits, so name_fault can gather those
// of a whole name and test them once.
constexpr std::array<std::uint8_t, 256> name_chars = [] {
    std::array<std::uint8_t, 256> kinds{};
    for (int c = 'A'; c <= 'Z'; ++c)
        kinds[static_cast<std::size_t>(c)] = kinds[static_cast<std::size_t>(c + 32)] = of_name;
    for (int c = '0'; c <= '9'; ++c) kinds[static_cast<std::size_t>(c)] = of_name | digit;
    kinds['_'] = of_name;
    kinds['@'] = of_name | at_sign;
    return kinds;
}();

// Three characters as one number, letters in capitals. Only letters and
// '@' lie at 0x40 and over, so no other character of a name turns into a
// letter.
constexpr std::uint32_t upper3(std::string_view s) {
    // Clearing bit 0x20 turns 'l' (0x6C) into 'L' (0x4C), so lda and LDA both give 0x4C4441.
    // Nothing checks the length: s must hold at least three characters.
    const auto up = [](char c) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c) & 0xDF); };
    return up(s[0]) << 16 | up(s[1]) << 8 | up(s[2]);
}

// Every mnemonic, as upper3 gives it, sorted for halving (with a 0 for each
// opcode that has none).
constexpr std::array<std::uint32_t, 256> mnemonics = [] {
    std::array<std::uint32_t, 256> m{};
    for (std::size_t i = 0; i < opcodes.size(); ++i)
        m[i] = opcodes[i].mnemonic.empty() ? 0 : upper3(opcodes[i].mnemonic);
    // is_mnemonic's binary search needs this order. Mnemonics shared by several opcodes stay in as
    // repeats, which the search doesn't mind.
    std::sort(m.begin(), m.end());
    return m;
}();

bool is_mnemonic(std::string_view name) {
    return name.size() == 3 && std::binary_search(mnemonics.begin(), mnemonics.end(), upper3(name));
}

// The line of `text` that begins at `at`, without its LF, and `at` moved to
// the next one.
std::string_view next_line(std::string_view text, std::size_t& at) {
    // With no LF left, find gives npos and the minimum makes that the end of the text, so an
    // unfinished last line is still returned.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    // After an unfinished last line this is one past the text's size, so callers loop while at <
    // text.size(). A final LF adds no empty line.
    at = end + 1;
    return line;
}

// Mesen keeps a comment's line breaks as "\n".
std::string unescape(std::string_view s) {
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a backslash with an n after it is a line break; any other, and one at the very end,
        // is kept as it stands.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A raw LF would end the label's line in the file, so each goes out as the two characters that
// unescape turns back.
std::string escape(std::string_view s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// The file name without its folders, for FCEUX's bank number.
std::string_view base_name(std::string_view path) {
    // Without this, a dot in a folder's name could be taken for the one before the bank.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// FCEUX's bank from "NAME.N.nl": N, or nothing for "NAME.ram.nl" and any
// other name.
std::optional<std::uint32_t> nl_bank(std::string_view path) {
    std::string_view name = base_name(path);
    if (!ends_with_nocase(name, ".nl")) return std::nullopt;
    name.remove_suffix(3);
    // In game.nes.1F.nl the last dot left leads to 1F, bank 31. In game.ram.nl it leads to ram,
    // which is not hex, so that list's addresses stay plain CPU addresses.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    std::uint32_t bank;
    if (!hex(name.substr(dot + 1), bank)) return std::nullopt;
    return bank;
}

class Reader {
public:
    Reader(std::string_view path, const GameFile& game, const Syntax& syntax)
        : path_(path), game_(game), syntax_(syntax) {}

    Read take(std::string_view text, Form form) {
        const std::optional<std::uint32_t> bank = form == Form::nl ? nl_bank(path_) : std::nullopt;
        // Room for as many names as lines of a usual length, so that the
        // tables seldom grow; shorter lines grow them as they come.
        const std::size_t likely = text.size() / 24;
        read_.symbols.reserve(likely);
        first_lines_.reserve(likely);
        names_.reserve(likely);
        places_.reserve(likely);
        for (std::size_t at = 0; at < text.size() && !read_.refusal;) {
            // Counted before blank lines are skipped, so messages give the line's place in the
            // file, from 1.
            ++line_;
            const std::string_view line = trim(next_line(text, at));
            if (line.empty()) continue;
            switch (form) {
            case Form::mlb: mlb(line); break;
            case Form::nl: nl(line, bank); break;
            case Form::plain: plain(line); break;
            }
        }
        // A refused text yields no symbols rather than the part before the bad line. Notes made so
        // far stay.
        if (read_.refusal) read_.symbols.clear();
        return std::move(read_);
    }

private:
    // Keeps the first reason alone. It does not leave the caller by itself, hence the "return
    // refuse(...)" in the handlers; the loop in take then stops.
    void refuse(std::string reason) {
        if (!read_.refusal) read_.refusal = Refusal{std::string(path_), line_, std::move(reason)};
    }
    void note(const std::string& text) {
        read_.notes.push_back(std::string(path_) + ":" + std::to_string(line_) + ": " + text);
    }

    // Keeps the rule that within one text a name has one place and a place one name. Symbols with
    // a comment alone skip the tests and the tables, so they may share a place with others.
    void add(std::optional<std::uint32_t> offset, std::uint32_t address, std::uint32_t size, std::string_view name,
             std::string comment) {
        const std::vector<Symbol>& held = read_.symbols;
        if (!name.empty()) {
            if (auto fault = name_fault(name, syntax_)) return refuse(*fault);
            const std::uint64_t name_hash = std::hash<std::string_view>{}(name);
            // The names themselves are compared, as two of them can have the same hash.
            const std::size_t named = names_.find(name_hash, [&](std::size_t i) { return held[i].name == name; });
            if (named != IndexTable::none && !(held[named].offset == offset && held[named].address == address))
                return refuse("the name " + std::string(name) + " is given to two addresses, here and on line " +
                              std::to_string(first_lines_[named]));
            const std::uint64_t key = place_key(offset, address);
            const std::uint64_t key_hash = IndexTable::number_hash(key);
            const std::size_t placed = places_.find(key_hash, [&](std::size_t i) { return place_key(held[i]) == key; });
            if (placed != IndexTable::none && held[placed].name != name)
                return refuse("two names for one address: " + std::string(name) + ", and " +
                              std::string(held[placed].name) + " on line " + std::to_string(first_lines_[placed]));
            // By now any earlier match has both the same name and the same place. So foo = $10
            // twice is refused here, while foo = $10 and foo = $11 fail the first test, and foo
            // and bar both at $10 the second.
            if (named != IndexTable::none || placed != IndexTable::none)
                return refuse("the name " + std::string(name) + " is given twice");
            // The index the symbol will have after the push_back below, so nothing may be added to
            // the symbols in between.
            names_.put(name_hash, held.size());
            places_.put(key_hash, held.size());
        }
        // Done for nameless symbols too, or the indices would fall out of step with read_.symbols.
        first_lines_.push_back(line_);
        read_.symbols.push_back({offset, address, size, name, std::move(comment), line_, path_});
    }

    // MemoryType:ADDR[-END]:Name[:Comment]
    void mlb(std::string_view line) {
        const std::size_t c1 = line.find(':');
        const std::size_t c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        if (c2 == std::string_view::npos) return refuse("not a line of a Mesen label file: Type:ADDR:Name[:Comment]");
        const std::string_view type = line.substr(0, c1);
        std::string_view range = line.substr(c1 + 1, c2 - c1 - 1);
        std::string_view rest = line.substr(c2 + 1);
        const std::size_t c3 = rest.find(':');
        const std::string_view name = rest.substr(0, c3);
        std::string comment = c3 != std::string_view::npos ? unescape(rest.substr(c3 + 1)) : std::string();
        std::uint32_t first, last;
        const std::size_t dash = range.find('-');
        if (!hex(range.substr(0, dash), first) ||
            (dash != std::string_view::npos ? !hex(range.substr(dash + 1), last) : (last = first, false)) ||
            last < first)
            return refuse(std::string("the address ").append(range) + " is not ADDR or ADDR-END in hex");
        if (name.empty() && comment.empty()) return refuse("neither a name nor a comment");
        const auto t = std::find_if(std::begin(memory_types), std::end(memory_types),
                                    [type](const MemoryType& m) { return m.name == type; });
        if (t == std::end(memory_types)) {
            if (type.size() == 1)
                return refuse(std::string("the memory type ").append(type) +
                              " is none of Mesen's letters P, R, S, W and G");
            return note(std::string("the memory type ").append(type) + " is left out");
        }
        const std::uint32_t size = last - first + 1;
        if (t->base == Base::prg_rom)
            add(game_.prg_offset + first, 0, size, name, std::move(comment));
        else
            add(std::nullopt, t->start + first, size, name, std::move(comment));
    }

    // $ADDR#Name#Comment, and "\" lines that go on with the comment.
    void nl(std::string_view line, std::optional<std::uint32_t> bank) {
        if (line.front() == '\\') {
            if (read_.symbols.empty() || read_.symbols.back().line != last_nl_line_)
                return refuse("a comment's next line, \\..., with no name line before it");
            read_.symbols.back().comment.append("\n").append(line.substr(1));
            // Moved on together with the symbol's own line, so that the test above accepts yet
            // another "\" line.
            last_nl_line_ = line_;
            read_.symbols.back().line = line_;
            return;
        }
        const std::size_t h1 = line.find('#');
        const std::size_t h2 = h1 == std::string_view::npos ? h1 : line.find('#', h1 + 1);
        std::uint32_t address;
        // The '$' is tested first: with it in front, h1 is at least 1 and h1 - 1 cannot wrap.
        if (line.front() != '$' || h1 == std::string_view::npos || !hex(line.substr(1, h1 - 1), address) ||
            address > 0xFFFF)
            return refuse("not a line of an FCEUX name list: $ADDR#Name#Comment");
        // Without a second '#' the name runs to the line's end. With one, all after it is the
        // comment, further '#' included.
        const std::string_view name = line.substr(h1 + 1, h2 == std::string_view::npos ? h2 : h2 - h1 - 1);
        std::string comment = h2 != std::string_view::npos ? std::string(line.substr(h2 + 1)) : std::string();
        if (name.empty()) return refuse("no name");
        std::optional<std::uint32_t> offset;
        if (bank) {
            if (address < 0x8000) return refuse("a bank's address below $8000");
            // The low 14 bits are the place within a 16 KiB bank, wherever it is mapped. With a
            // PRG offset of 0x10, $C010 in bank 2 is 0x10 + 0x8000 + 0x10 = 0x8020.
            offset = game_.prg_offset + *bank * 0x4000 + (address & 0x3FFF);
        }
        // add returns nothing, so the count shows whether it stored the symbol or refused it.
        const std::size_t names_before = read_.symbols.size();
        add(offset, address, 1, name, std::move(comment));
        // The name's line counts for the names; its comment goes on.
        if (read_.symbols.size() > names_before) last_nl_line_ = line_;
    }

    // name = $ADDR [; comment]
    void plain(std::string_view line) {
        if (line.front() == ';') return;
        std::string comment;
        // The comment is cut off first, so that an '=' inside it is not taken for the line's own.
        const std::size_t semicolon = line.find(';');
        if (semicolon != std::string_view::npos) {
            comment = std::string(trim(line.substr(semicolon + 1)));
            line = trim(line.substr(0, semicolon));
        }
        const std::size_t eq = line.find('=');
        const std::string_view value = eq == std::string_view::npos ? "" : trim(line.substr(eq + 1));
        std::uint32_t address;
        if (eq == std::string_view::npos || value.empty() || value.front() != '$' || !hex(value.substr(1), address))
            return refuse("not a line name = $ADDR");
        const std::string_view name = trim(line.substr(0, eq));
        if (name.empty()) return refuse("no name");
        // Such a list tells no bank, so the symbol has a CPU address and no file offset.
        add(std::nullopt, address, 1, name, std::move(comment));
    }

    std::string_view path_;
    GameFile game_;
    const Syntax& syntax_;
    std::size_t line_ = 0;
    std::size_t last_nl_line_ = 0;
    Read read_;
    // The line each symbol began on, by its index in read_.symbols (an nl
    // comment's further lines move the symbol's own line on).
    std::vector<std::size_t> first_lines_;
    // The named symbols' indices, by name and by place.
    IndexTable names_;
    IndexTable places_;
};

// A known file offset decides over the CPU address, as it names the byte whichever bank is mapped
// in.
std::string mlb_text(const std::vector<Symbol>& symbols, const GameFile& game, std::vector<std::string>& notes) {
    std::string text;
    for (const Symbol& s : symbols) {
        std::string_view type;
        std::uint32_t at;
        if (s.offset && *s.offset < game.prg_offset) {
            notes.push_back("the name " + std::string(s.name) + " at offset " + hex_text(*s.offset, 1) +
                            " lies in the game file's header, and is left out of the label file");
            continue;
        }
        if (s.offset) {
            type = "NesPrgRom";
            at = *s.offset - game.prg_offset;
        } else if (s.address < 0x0800) {
            type = "NesInternalRam";
            at = s.address;
        } else if (s.address >= 0x6000 && s.address < (game.fds ? 0xE000u : 0x8000u)) {
            type = "NesWorkRam";
            // Undoes the start that Reader::mlb adds: $6010 is written as 0x10. The range reaches
            // to $E000 with game.fds set, and to $8000 otherwise.
            at = s.address - 0x6000;
        } else {
            type = "NesMemory";
            at = s.address;
        }
        // Built by append: "x" + a string trips a false warning of some g++.
        text.append(type).append(":").append(hex_text(at, 4));
        // The end is the last byte, not the one after: 0x10 bytes at 0x10 end at 0x1F.
        if (s.size > 1) text.append("-").append(hex_text(at + s.size - 1, 4));
        // An empty name leaves two colons in a row, which Reader::mlb reads back as a comment
        // alone.
        text.append(":").append(s.name);
        if (!s.comment.empty()) text.append(":").append(escape(s.comment));
        text.append("\n");
    }
    return text;
}

// The name's line, then a "\" line for each further line of its comment.
std::string nl_line(const Symbol& s, std::uint32_t address) {
    std::string line;
    line.append("$").append(hex_text(address, 4)).append("#").append(s.name).append("#");
    std::string_view comment = s.comment;
    for (std::size_t nl; (nl = comment.find('\n')) != std::string_view::npos;) {
        // For reset at $8000 with the comment "one", LF, "two", the lines are $8000#reset#one and
        // \two, as Reader::nl takes them.
        line.append(comment.substr(0, nl)).append("\n\\");
        comment.remove_prefix(nl + 1);
    }
    line.append(comment).append("\n");
    return line;
}

}  // namespace

std::string Refusal::message() const { return file + ":" + std::to_string(line) + ": " + reason; }

Form form_of(std::string_view path, std::string_view text) {
    if (ends_with_nocase(path, ".mlb")) return Form::mlb;
    if (ends_with_nocase(path, ".nl")) return Form::nl;
    for (std::size_t at = 0; at < text.size();) {
        const std::string_view line = trim(next_line(text, at));
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '$' && line.find('#') != std::string_view::npos) return Form::nl;
        // Every NES memory type of Mesen's begins so, or, before its
        // version 2, is a letter.
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && (line.starts_with("Nes") || colon == 1)) return Form::mlb;
        break;
    }
    return Form::plain;
}

// Gives 0 for a head that is too short or that ines_layout finds no layout in; offsets then count
// from the file's first byte. The count is tested first because the span takes a full header's
// bytes on trust.
std::uint32_t prg_offset(const unsigned char* head, std::size_t count) {
    if (count < kit::ines_header_size) return 0;
    const auto rom =
        kit::ines_layout(std::span<const unsigned char, kit::ines_header_size>(head, kit::ines_header_size));
    return rom ? static_cast<std::uint32_t>(rom->prg_offset) : 0;
}

// The order matters: length first, so that later messages quote a name of limited size, and
// emptiness before front() is read. The assemblers' own rules come last and apply only when the
// syntax has a name.
std::optional<std::string> name_fault(std::string_view name, const Syntax& syntax) {
    if (name.size() > name_most)
        return std::string("the name ").append(name.substr(0, 16)) + "... is longer than " + std::to_string(name_most) +
               " characters";
    // Built only for a fault, as nearly every name has none.
    const auto quoted = [name] { return std::string("the name ").append(name); };
    if (name.empty()) return "an empty name";
    const auto kind = [](char c) { return name_chars[static_cast<unsigned char>(c)]; };
    if (kind(name.front()) & digit) return quoted() + " begins with a digit";
    std::uint8_t kinds = 0;
    for (char c : name) {
        if (kind(c) == 0) return quoted() + " holds a character outside [A-Za-z0-9_@]";
        kinds |= kind(c);
    }
    // The syntax's name is compared only where the name could be refused by
    // it, as nearly every name is not.
    if (syntax.name.empty()) return std::nullopt;
    if ((kinds & at_sign) && syntax.name != "dasm")
        return quoted() + " holds an @, which " + std::string(syntax.name) + " refuses or reads as a local name";
    // Only a whole name counts, in either case: Lda is refused, lda1 is not.
    if (is_mnemonic(name) && syntax.name != "dasm")
        return quoted() + " is a mnemonic, which " + std::string(syntax.name) + " refuses";
    // Bit 0x20 makes A and a alike; a longer name gives '\0', which matches no register.
    const char lone = name.size() == 1 ? static_cast<char>(name.front() | 0x20) : '\0';
    if ((lone == 'a' || lone == 'x' || lone == 'y') && syntax.name == "ca65")
        return quoted() + " is a register's, which ca65 reserves";
    return std::nullopt;
}

Read read(std::string_view path, std::string_view text, const GameFile& game, const Syntax& syntax) {
    return Reader(path, game, syntax).take(text, form_of(path, text));
}

std::vector<Output> outputs(const std::string& path, Form form, const std::vector<Symbol>& symbols,
                            const GameFile& game, std::vector<std::string>& notes) {
    // Only Mesen's form holds a range.
    if (form != Form::mlb)
        for (const Symbol& s : symbols)
            if (s.size > 1 && !s.name.empty())
                notes.push_back("the name " + std::string(s.name) + " names " + std::to_string(s.size) +
                                " bytes, of which " + path + " holds the first alone");
    // Nor does a plain list hold a comment's further lines.
    if (form == Form::plain)
        for (const Symbol& s : symbols)
            if (!s.name.empty() && s.comment.find('\n') != std::string::npos)
                notes.push_back("the comment of " + std::string(s.name) + " has lines after its first, which " + path +
                                " leaves out");
    switch (form) {
    case Form::mlb: return {{path, mlb_text(symbols, game, notes)}};
    case Form::plain: {
        std::string text;
        for (const Symbol& s : symbols) {
            if (s.name.empty()) continue;
            text.append(s.name).append(" = $").append(hex_text(s.address, equate_digits(s.address)));
            if (!s.comment.empty()) text += " ; " + s.comment.substr(0, s.comment.find('\n'));
            text += "\n";
        }
        return {{path, text}};
    }
    case Form::nl: {
        std::string prefix = path;
        if (ends_with_nocase(prefix, ".nl")) prefix.resize(prefix.size() - 3);
        Output ram{prefix + ".ram.nl", ""};
        std::map<std::uint32_t, std::string> banks;
        for (const Symbol& s : symbols) {
            if (s.name.empty()) continue;
            if (s.offset && *s.offset >= game.prg_offset) {
                const std::uint32_t prg = *s.offset - game.prg_offset;
                // Where the CPU sees it; a byte seen at no known address is
                // put in the bank's window at $8000.
                const std::uint32_t address = s.address >= 0x8000 ? s.address : 0x8000 | (prg & 0x3FFF);
                banks[prg / 0x4000] += nl_line(s, address);
            } else if (!s.offset && s.address < 0x8000) {
                ram.text += nl_line(s, s.address);
            } else {
                notes.push_back("the name " + std::string(s.name) + " at $" + hex_text(s.address, 4) +
                                " lies in no bank of the game file, and is left out of the name lists");
            }
        }
        std::vector<Output> outputs{ram};
        for (const auto& [bank, text] : banks) outputs.push_back({prefix + "." + hex_text(bank, 1) + ".nl", text});
        // FCEUX loads the lists of the ROM it runs from beside it, by its
        // whole name: those of another name it never sees. A file that is
        // no iNES ROM is none FCEUX runs, and is left unsaid.
        if (game.prg_offset != 0 && !game.path.empty() && prefix != game.path) {
            std::string text = "FCEUX looks for the names of " + std::string(game.path) + " in ";
            for (std::size_t i = 0; i < outputs.size(); ++i) {
                if (i != 0) text += i + 1 == outputs.size() ? " and " : ", ";
                text.append(game.path).append(outputs[i].path, prefix.size());
            }
            notes.push_back(text + ", not in the files written");
        }
        return outputs;
    }
    }
    return {};
}

// Writes each text in full and commits none. After an error, the targets finished before it are
// still held, so commit may follow only a return of 0.
int Pending::write(const std::vector<Output>& outputs) {
    for (const Output& o : outputs) {
        auto target = std::make_unique<kit::ReplaceFile>();
        std::FILE* f = target->open(o.path.c_str());
        if (!f) {
            // The returned cause does not tell a failed open from a failed write; this flag does.
            open_failed_ = true;
            return kit::failure_cause();
        }
        kit::TextWriter w(f, kit::TextWriter::Owner::caller);
        w.write(o.text);
        if (!w.release()) return kit::failure_cause();
        targets_.push_back(std::move(target));
    }
    return 0;
}

// Goes in the order of writing and stops at the first failure, when those before it are already
// committed.
int Pending::commit() {
    for (auto& t : targets_)
        if (!t->commit()) return kit::failure_cause();
    return 0;
}

int write(const std::string& path, Form form, const std::vector<Symbol>& symbols, const GameFile& game,
          std::vector<std::string>& notes) {
    Pending pending;
    // An error here returns before commit, so no list of a set is put in place unless all of them
    // could be written.
    const int written = pending.write(outputs(path, form, symbols, game, notes));
    return written != 0 ? written : pending.commit();
}

}  // namespace seamwalk::symbols
