// seamwalk over a ROM and a code/data log cut from the input, in both
// output modes and in source for each assembler, with and without labels,
// with each form of log, the options of readable source and symbol files,
// and any offsets, counts and origin.
//
// Input: a form byte, an options byte, a byte of further options and one of
// symbol files (layouts below), the numbers game-startaddr, cdl-startaddr,
// # bytes and org, the ROM led by its length in two bytes, a symbol file's
// text led by its length in two bytes, and the rest as the code/data log
// (describe() below).

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/bytes.h"
#include "fuzz/fuzzkit.h"
#include "seamwalk/seamwalk.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

// Form bits 0-2 choose print-addr; listing mode for those starting with 'y'.
constexpr std::array<const char*, 8> print_addr = {"n", "y", "yes", "Y", "", "x", "yak", "N"};
// Bits 3-4: the code/data log is its own file, the ROM's, missing, or a directory.
enum Cdl { own = 0, rom_file = 1, missing = 2, directory = 3 };
// Bit 5: the out-file lies in a directory that does not exist.
constexpr std::uint8_t out_unusable = 0x20;
// Bits 6-7: eight arguments (0 and 1), seven (2) or nine (3).

// Options bits 0-2: no --syntax (0 and 7), --syntax with a name of its list
// (1 to 4), with one outside it (5), or with none, the positional arguments
// following it (6). The options stand before the positional arguments.
constexpr std::array<const char*, 8> syntax = {nullptr, "ca65", "acme", "xa", "dasm", "tasm", "", nullptr};
constexpr int no_name = 6;
// Bit 3: --labels. Bit 4: an option seamwalk does not know.
constexpr std::uint8_t with_labels = 0x08;
constexpr std::uint8_t unknown_option = 0x10;

// Further options, bits 0-1: no --log, or --log fceux, mesen or mesen2.
constexpr std::array<const char*, 4> log_form = {nullptr, "fceux", "mesen", "mesen2"};
// Bit 2: --word-labels. Bits 3-4: no --hardware, nes, fds, or a machine it
// does not know. Bits 5-7: no --bytes-per-line, or one of these, the last
// three refused.
constexpr std::uint8_t with_word_labels = 0x04;
constexpr std::array<const char*, 4> hardware = {nullptr, "nes", "fds", "vs"};
constexpr std::array<const char*, 8> row_length = {nullptr, "1", "2", "8", "32", "0", "33", "x"};

// Symbol files, bits 0-2: no --symbols, or the text as a file of each name
// that tells a form (the last given twice, under two forms). Bits 3-4: no
// --write-symbols, or one of each form.
constexpr std::array<const char*, 8> symbol_file = {nullptr,    "sym.mlb", "sym.ram.nl", "sym.0.nl",
                                                    "sym.1.nl", "sym.txt", "sym.mlb",    nullptr};
constexpr std::size_t twice = 6;
constexpr std::array<const char*, 4> written_symbols = {nullptr, "out.mlb", "out.nl", "out.txt"};

struct Input {
    std::uint8_t form = 0;
    std::uint8_t options = 0;
    std::uint8_t further = 0;
    std::uint8_t names = 0;
    std::array<std::string, 4> numbers;  // game-startaddr, cdl-startaddr, # bytes, org
    std::string rom;
    std::string symbols;
    std::string cdl;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    f.byte(x.options);
    f.byte(x.further);
    f.byte(x.names);
    for (std::string& n : x.numbers) f.number(n);
    f.counted(x.rom, 2);
    f.counted(x.symbols, 2);
    f.rest(x.cdl);
}

std::vector<Seed<Input>> seeds() {
    using fixture::bytes;
    // A header, then a short routine, a word, a byte and an invalid opcode.
    std::string rom = std::string(16, '\0') + bytes({0x78, 0xA9, 0x10, 0xD0, 0xFC, 0x60, 0x34, 0x12, 0xFF, 0x02});
    std::string cdl = bytes({0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x80, 0x80, 0x02, 0x01});
    // Every opcode value once, each marked as an instruction start.
    std::string every, every_cdl;
    for (int op = 0; op < 256; ++op) {
        every += bytes({op, (op * 7 + 3) & 0xFF, op ^ 0xA5});
        every_cdl += bytes({0x01, 0x00, 0x00});
    }
    return {
        {"source", Input{0, 0, 0, 0, {"10", "0", "A", "8000"}, rom, "", cdl}},
        {"listing", Input{1, 0, 0, 0, {"10", "0", "A", "8000"}, rom, "", cdl}},
        {"every-opcode", Input{0, 0, 0, 0, {"0", "0", "300", "C000"}, every, "", every_cdl}},
        {"every-opcode-listing", Input{2, 0, 0, 0, {"0", "0", "300", "FFFFFF00"}, every, "", every_cdl}},
        {"short-cdl", Input{0, 0, 0, 0, {"10", "0", "20", "0"}, rom, "", cdl.substr(0, 4)}},
        {"cdl-is-rom", Input{0x08, 0, 0, 0, {"10", "10", "A", "8000"}, rom, "", ""}},
        // Numbers in written forms the scan must take.
        {"odd-numbers", Input{1, 0, 0, 0, {"0x10", " 0", "80000000", "$8000"}, rom, "", cdl}},
        // Source for each assembler, with labels, and across $FFFF.
        {"ca65-labels", Input{0, 1 | with_labels, 0, 0, {"10", "0", "A", "8000"}, rom, "", cdl}},
        {"acme-labels", Input{0, 2 | with_labels, 0, 0, {"0", "0", "300", "FF00"}, every, "", every_cdl}},
        {"xa-labels", Input{0, 3 | with_labels, 0, 0, {"0", "0", "300", "FFFFFE00"}, every, "", every_cdl}},
        {"dasm", Input{0, 4, 0, 0, {"0", "0", "300", "C000"}, every, "", every_cdl}},
        {"listing-labels", Input{1, 1 | with_labels, 0, 0, {"10", "0", "A", "8000"}, rom, "", cdl}},
        // Readable source: word labels, registers, rows; and the vector
        // table at the end of the range.
        {"readable", Input{0,
                           1 | with_labels,
                           with_word_labels | 1 << 3 | 3 << 5,
                           0,
                           {"0", "0", "300", "FD00"},
                           every,
                           "",
                           every_cdl}},
        {"fds-rows", Input{0, 2 | with_labels, 2 << 3 | 1 << 5, 0, {"0", "0", "300", "DD00"}, every, "", every_cdl}},
        // The emulators' logs, Mesen2's with its head.
        {"fceux", Input{0, 3 | with_labels, 1, 0, {"10", "0", "A", "8000"}, rom, "", cdl}},
        // Names from each form of symbol file, and the walk's written back.
        {"mlb", Input{0,
                      1 | with_labels,
                      0,
                      1 | 1 << 3,
                      {"10", "0", "A", "8000"},
                      rom,
                      "NesPrgRom:0:start:the entry\nNesInternalRam:10-11:ptr\nNesMemory:2002:status\n",
                      cdl}},
        // Mesen's letters for its types, before its version 2.
        {"mlb-letters", Input{0,
                              1 | with_labels,
                              1 << 3,
                              1 | 1 << 3,
                              {"10", "0", "A", "8000"},
                              rom,
                              "P:0:start:the entry\nR:10-11:ptr\nG:2002:status\nW:0:save\nS:4:hiscore\n",
                              cdl}},
        // Names of zero-page addresses, which such operands take from a
        // table, of every length about its room, over every opcode.
        {"zero-page-names", Input{0,
                                  1 | with_labels,
                                  1 << 3,
                                  1,
                                  {"0", "0", "300", "C000"},
                                  every,
                                  "NesInternalRam:0-9F:zp\nNesInternalRam:A5:name_of_fifteen\n"
                                  "NesInternalRam:B0:name_of_sixteen_\nNesInternalRam:C0:name_of_seventeen\n",
                                  every_cdl}},
        {"nl", Input{0,
                     2 | with_labels,
                     0,
                     3 | 2 << 3,
                     {"10", "0", "A", "8000"},
                     rom,
                     "$8000#start#first\n\\second line\n$8003#loop#\n",
                     cdl}},
        {"plain", Input{0,
                        4 | with_labels,
                        0,
                        5 | 3 << 3,
                        {"10", "0", "A", "8000"},
                        rom,
                        "start = $8000 ; the entry\nptr = $0010\n",
                        cdl}},
        {"mesen2", Input{1, 0, 3, 0, {"10", "0", "A", "8000"}, rom, "", "CDLv2" + std::string(4, '\0') + cdl}},
    };
}

// How many bytes the item of a listing line's text takes, from its form
// alone: a directive, a branch (its target may take any number of digits),
// or an instruction by the digits of its operand, two for one byte, four for
// a word.
std::size_t item_length(std::string_view text) {
    if (text.starts_with(".BYTE ")) return 1;
    if (text.starts_with(".WORD ")) return 2;
    if (text == "BAD OP") return 1;
    static constexpr std::array<std::string_view, 8> branches = {"BPL", "BMI", "BVC", "BVS",
                                                                 "BCC", "BCS", "BNE", "BEQ"};
    for (std::string_view b : branches)
        if (text.starts_with(b) && text.size() > 3 && text[3] == ' ') return 2;
    std::size_t dollar = text.find('$');
    if (dollar == std::string_view::npos) return 1;
    std::size_t digits = 0;
    while (dollar + 1 + digits < text.size() && std::isxdigit(static_cast<unsigned char>(text[dollar + 1 + digits])))
        ++digits;
    require(digits == 2 || digits == 4, "an operand of neither two nor four digits");
    return digits == 2 ? 2 : 3;
}

// Listing mode: the first line is at org, and each next one at the address
// before it plus that item's length. A blank line may follow an item; the
// last line may be a bare address prefix, of an item the input ran out in.
void check_addresses(std::string_view text, std::uint32_t org) {
    std::uint32_t expected = org;
    while (!text.empty()) {
        require(text[0] == '$', "a listing line that does not start with its address");
        std::size_t colon = text.find(':');
        require(colon != std::string_view::npos && colon >= 7 && colon <= 9, "an address prefix out of form");
        std::uint32_t address = 0;
        for (std::size_t i = 1; i < colon; ++i) {
            const char c = text[i];
            require((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'), "an address that is not capital hex");
            address = address * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
        }
        require(address == expected, "an address that is not the last one plus its item's length");
        text.remove_prefix(colon + 1);
        if (text.empty()) return;  // an item not taken
        require(text[0] == '\t', "no tab after the address");
        std::size_t end = text.find("\r\n");
        require(end != std::string_view::npos, "a listing line without its line break");
        expected += static_cast<std::uint32_t>(item_length(text.substr(1, end - 1)));
        text.remove_prefix(end + 2);
        if (text.starts_with("\r\n")) text.remove_prefix(2);
    }
}

// Source with labels: every label an operand names is defined by a line of
// its own, and every line that defines one comes before an item. A label is
// an "L" and capital hex digits, or an entry point's name (nmi, reset, irq,
// nmi1 to nmi3, each with "_" and its piece's number after the first); a
// name is a whole word of the line, and nothing after a comment's mark
// counts, on a label line too.
bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@'; }

bool is_label(std::string_view word) {
    if (word.size() > 1 && word[0] == 'L')
        return word.find_first_not_of("0123456789ABCDEF", 1) == std::string_view::npos;
    word = word.substr(0, word.find('_'));
    return word == "nmi" || word == "reset" || word == "irq" || word == "nmi1" || word == "nmi2" || word == "nmi3";
}

void check_labels(std::string_view text, bool labels) {
    std::vector<std::string_view> defined, named;
    bool item_due = false;
    for (std::size_t end; (end = text.find("\r\n")) != std::string_view::npos; text.remove_prefix(end + 2)) {
        std::string_view line = text.substr(0, end);
        if (!line.empty() && name_char(line[0])) {
            std::size_t n = 0;
            while (n < line.size() && name_char(line[n])) ++n;
            std::string_view rest = line.substr(n);
            // A label line may end in a comment of its own ("; jumped to, never run in the log").
            if (const std::size_t comment = rest.find("\t;"); comment != std::string_view::npos)
                rest = rest.substr(0, comment);
            if ((rest.empty() || rest == ":") && is_label(line.substr(0, n))) {
                require(labels, "a label line without --labels");
                defined.push_back(line.substr(0, n));
                item_due = true;
            }
            continue;
        }
        if (!line.starts_with("\t")) continue;
        item_due = false;
        line = line.substr(0, line.find(';'));
        // The operands: past the mnemonic or directive.
        const std::size_t gap = line.find_first_of(" \t", 1);
        line = gap == std::string_view::npos ? std::string_view{} : line.substr(gap);
        for (std::size_t i = 0; i < line.size();) {
            if (!name_char(line[i])) {
                ++i;
                continue;
            }
            std::size_t n = i;
            while (n < line.size() && name_char(line[n])) ++n;
            const std::string_view word = line.substr(i, n - i);
            // A word after "$" is a number.
            if ((i == 0 || line[i - 1] != '$') && is_label(word)) {
                require(labels, "a label named without --labels");
                named.push_back(word);
            }
            i = n;
        }
    }
    require(!item_due, "a label line with no item after it");
    std::sort(defined.begin(), defined.end());
    for (std::string_view n : named)
        require(std::binary_search(defined.begin(), defined.end(), n), "an operand names a label that is not defined");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_when_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input x = read_input<Input>(data, size);
    const std::uint8_t form = x.form;
    const std::array<std::string, 4>& numbers = x.numbers;
    const std::string& rom = x.rom;
    const std::string& cdl = x.cdl;

    const fs::path& dir = scratch();
    save(dir / "rom", rom);
    save(dir / "cdl", cdl);
    fs::create_directory(dir / "dir");
    int cdl_form = (form >> 3) & 3;
    std::string cdl_path = (dir / (cdl_form == rom_file    ? "rom"
                                   : cdl_form == missing   ? "none"
                                   : cdl_form == directory ? "dir"
                                                           : "cdl"))
                               .string();
    std::string out_path = (dir / ((form & out_unusable) ? "none/out" : "out")).string();
    const char* mode = print_addr[form & 7];

    std::vector<std::string> args = {
        (dir / "rom").string(), numbers[0], cdl_path, numbers[1], numbers[2], out_path, mode, numbers[3]};
    const bool counted = shape_count(args, form >> 6, "extra");
    const int chosen = x.options & 7;
    const bool labels = (x.options & with_labels) != 0;
    std::vector<std::string> options;
    if (syntax[static_cast<std::size_t>(chosen)]) {
        options.push_back("--syntax");
        if (chosen != no_name) options.push_back(syntax[static_cast<std::size_t>(chosen)]);
    }
    if (labels) options.push_back("--labels");
    if (x.options & unknown_option) options.push_back("--fast");
    const char* log = log_form[x.further & 3];
    const bool word_labels = (x.further & with_word_labels) != 0;
    const char* machine = hardware[(x.further >> 3) & 3];
    const std::size_t row = static_cast<std::size_t>(x.further >> 5);
    if (log) options.insert(options.end(), {"--log", log});
    if (word_labels) options.push_back("--word-labels");
    if (machine) options.insert(options.end(), {"--hardware", machine});
    if (row_length[row]) options.insert(options.end(), {"--bytes-per-line", row_length[row]});
    // The symbol files lie in a directory of their own, made afresh.
    const fs::path names_dir = dir / "names";
    fs::remove_all(names_dir);
    fs::create_directory(names_dir);
    const std::size_t symbols_given = x.names & 7;
    const char* written = written_symbols[(x.names >> 3) & 3];
    if (symbol_file[symbols_given]) {
        save(names_dir / symbol_file[symbols_given], x.symbols);
        options.insert(options.end(), {"--symbols", (names_dir / symbol_file[symbols_given]).string()});
        if (symbols_given == twice) {
            save(names_dir / "sym.txt", x.symbols);
            options.insert(options.end(), {"--symbols", (names_dir / "sym.txt").string()});
        }
    }
    if (written) options.insert(options.end(), {"--write-symbols", (names_dir / written).string()});
    const bool names = symbol_file[symbols_given] || written;
    args.insert(args.begin(), options.begin(), options.end());
    const char* dialect = chosen >= 1 && chosen <= 4 ? syntax[static_cast<std::size_t>(chosen)] : nullptr;
    // A call whose options are refused whatever its files: an unknown
    // option or value, a missing name, an option of source without what it
    // needs, or one with a listing (--log is not one).
    const bool source_option = dialect || labels || word_labels || machine || row_length[row] || names;
    const bool refused = (x.options & unknown_option) || chosen == 5 || chosen == no_name || (labels && !dialect) ||
                         (word_labels && !labels) || (machine && !dialect) || (row_length[row] && !dialect) ||
                         row >= 5 || (machine && machine == hardware[3]) || (names && !labels) ||
                         (source_option && print_addr[form & 7][0] == 'y');

    int code = call(seamwalk::run, args);

    bool usable = counted && (cdl_form == own || cdl_form == rom_file) && !(form & out_unusable);
    if (!usable) {
        // A Mesen2 log's head is checked before the out-file is opened.
        require(code == 0 || code == 1 || code == 2 || (code == 5 && log == log_form[3]),
                "exit code outside 0, 1, 2 (and 5 for a Mesen2 log)");
        return 0;
    }
    if (refused) {
        require(code == 1, "options that are refused did not exit 1");
        return 0;
    }
    // A symbol file may hold a name the assembler refuses, or a line that
    // does not parse.
    if (symbol_file[symbols_given] && code == 1) return 0;
    if (log == log_form[3]) {
        // A Mesen2 log is refused for a head that is not one (nine bytes,
        // "CDLv2" and a CRC), or for a CRC that is not the iNES game file's.
        const std::string_view log_bytes = cdl_form == rom_file ? rom : cdl;
        const bool may_refuse = log_bytes.size() < 9 || !log_bytes.starts_with("CDLv2") || rom.starts_with("NES\x1A");
        require(code == 0 || (code == 5 && may_refuse), "a Mesen2 log refused without cause");
        if (code == 5) return 0;
    }
    require(code == 0, "a run over readable files did not exit 0");
    std::string_view text = load(dir / "out");
    require(crlf_only(text), "out-file has a line break without CR");
    if (mode[0] == 'y') {
        require(!any_in(text, 'a', 'z'), "listing mode wrote a small letter");
        check_addresses(text, static_cast<std::uint32_t>(hex_value(numbers[3])));
    } else if (dialect) {
        require(text.starts_with("; assemble with "), "source for an assembler without its command at the top");
        // The user's names may take any form a label may.
        if (!names) check_labels(text, labels);
    } else {
        require(text.starts_with("\t$ = $"), "source mode did not start with the origin line");
        require(!any_in(text, 'A', 'Z'), "source mode wrote a capital");
    }
    fs::remove(dir / "out");
    return 0;
}
