// seamwalk over a ROM and a code/data log cut from the input, in both
// output modes, with any offsets, counts and origin.
//
// Input: a form byte (layout below), the numbers game-startaddr,
// cdl-startaddr, # bytes and org (read_number each), the ROM's length in two
// bytes, the ROM, and the rest as the code/data log.

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    std::uint8_t form = in.byte();
    std::vector<std::string> numbers;
    for (int i = 0; i < 4; ++i) numbers.push_back(read_number(in));
    std::string rom = in.bytes(in.little(2));
    std::string cdl = in.rest();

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
