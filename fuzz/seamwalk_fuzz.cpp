// seamwalk over a ROM and a code/data log cut from the input, in both
// output modes, with any offsets, counts and origin.
//
// Input: a form byte (layout below), the numbers game-startaddr,
// cdl-startaddr, # bytes and org (read_number each), the ROM's length in two
// bytes, the ROM, and the rest as the code/data log.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "seamwalk.h"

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
    int count = form >> 6;
    if (count == 2) args.pop_back();
    if (count == 3) args.push_back("extra");

    int before = lowest_free_descriptor();
    int code = call(seamwalk::run, args);
    require(lowest_free_descriptor() == before, "a descriptor was left open");

    bool usable = count < 2 && (cdl_form == own || cdl_form == rom_file) && !(form & out_unusable);
    if (!usable) {
        require(code == 0 || code == 1 || code == 2, "exit code outside 0, 1, 2");
        return 0;
    }
    require(code == 0, "a run over readable files did not exit 0");
    std::string_view text = load(dir / "out");
    require(crlf_only(text), "out-file has a line break without CR");
    if (mode[0] == 'y') {
        require(!any_in(text, 'a', 'z'), "listing mode wrote a small letter");
    } else {
        require(text.starts_with("\t$ = $"), "source mode did not start with the origin line");
        require(!any_in(text, 'A', 'Z'), "source mode wrote a capital");
    }
    fs::remove(dir / "out");
    return 0;
}
