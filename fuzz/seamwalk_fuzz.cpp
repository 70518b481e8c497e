// seamwalk over a ROM and a code/data log cut from the input, in both
// output modes, with any offsets, counts and origin.
//
// Input: a form byte (layout below), the numbers game-startaddr,
// cdl-startaddr, # bytes and org, the ROM led by its length in two bytes,
// and the rest as the code/data log (describe() below).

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

struct Input {
    std::uint8_t form = 0;
    std::array<std::string, 4> numbers;  // game-startaddr, cdl-startaddr, # bytes, org
    std::string rom;
    std::string cdl;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    for (std::string& n : x.numbers) f.number(n);
    f.counted(x.rom, 2);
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
        {"source", Input{0, {"10", "0", "A", "8000"}, rom, cdl}},
        {"listing", Input{1, {"10", "0", "A", "8000"}, rom, cdl}},
        {"every-opcode", Input{0, {"0", "0", "300", "C000"}, every, every_cdl}},
        {"every-opcode-listing", Input{2, {"0", "0", "300", "FFFFFF00"}, every, every_cdl}},
        {"short-cdl", Input{0, {"10", "0", "20", "0"}, rom, cdl.substr(0, 4)}},
        {"cdl-is-rom", Input{0x08, {"10", "10", "A", "8000"}, rom, ""}},
        // Numbers in written forms the scan must take.
        {"odd-numbers", Input{1, {"0x10", " 0", "80000000", "$8000"}, rom, cdl}},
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_when_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fields in(data, size);
    Input x;
    describe(in, x);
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

    int code = call(seamwalk::run, args);

    bool usable = counted && (cdl_form == own || cdl_form == rom_file) && !(form & out_unusable);
    if (!usable) {
        require(code == 0 || code == 1 || code == 2, "exit code outside 0, 1, 2");
        return 0;
    }
    require(code == 0, "a run over readable files did not exit 0");
    std::string_view text = load(dir / "out");
    require(crlf_only(text), "out-file has a line break without CR");
    if (mode[0] == 'y') {
        require(!any_in(text, 'a', 'z'), "listing mode wrote a small letter");
        check_addresses(text, static_cast<std::uint32_t>(hex_value(numbers[3])));
    } else {
        require(text.starts_with("\t$ = $"), "source mode did not start with the origin line");
        require(!any_in(text, 'A', 'Z'), "source mode wrote a capital");
    }
    fs::remove(dir / "out");
    return 0;
}
