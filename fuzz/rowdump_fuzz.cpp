// rowdump and rowdump2 over input bytes from the fuzzer, with any origin,
// range, label, item size and row size.
//
// Input: a form byte (layout below), the numbers org, start, end, dsize and
// rowsize (read_number each), the label's length in one byte and the label
// (rowdump2 only), and the rest as the input file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzzkit.h"
#include "rowdump.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

constexpr std::uint8_t labelled = 0x01;  // rowdump2, else rowdump
// Bits 1-2: the program's own argument count (0 and 1), one fewer (2), one more (3).
// Bits 3-4: `in` is a file (0 and 1), missing (2) or a directory (3).
constexpr std::uint8_t out_directory = 0x20;  // `out` is a directory
constexpr std::uint8_t out_holds = 0x40;      // `out` already holds a line, which must stay

const std::string earlier = "earlier\r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    std::uint8_t form = in.byte();
    bool two = form & labelled;
    std::string org = read_number(in), start = read_number(in), end = read_number(in);
    std::string dsize = read_number(in), rowsize = read_number(in);
    std::string label = two ? in.bytes(in.byte()) : "";
    std::string input = in.rest();

    const fs::path& dir = scratch();
    save(dir / "in", input);
    fs::create_directory(dir / "dir");
    int in_form = (form >> 3) & 3;
    std::string in_path = (dir / (in_form == 2 ? "none" : in_form == 3 ? "dir" : "in")).string();
    std::string out_path = (dir / ((form & out_directory) ? "dir" : "out")).string();
    if (form & out_holds) save(dir / "out", earlier);

    std::vector<std::string> args = {in_path, out_path, org, start, end};
    if (two) args.push_back(label);
    args.push_back(dsize);
    args.push_back(rowsize);
    int count = (form >> 1) & 3;
    if (count == 2) args.pop_back();
    if (count == 3) args.push_back("1");

    auto core = [two](std::span<const char* const> a, std::FILE* out, std::FILE* err) {
        return rowdump::run(two ? rowdump::labelled : rowdump::commented, a, out, err);
    };
    int before = lowest_free_descriptor();
    int code = call(core, args);
    require(lowest_free_descriptor() == before, "a descriptor was left open");

    require(code >= 0 && code <= 5, "exit code outside 0 to 5");
    if (count < 2 && in_form < 2 && !(form & out_directory)) {
        require(code == 0 || code == 3 || code == 4, "a run over usable files exited with 1, 2 or 5");
        std::error_code ec;
        bool exists = fs::exists(dir / "out", ec);
        std::string_view listing = exists ? load(dir / "out") : "";
        if (code == 3) require(exists == bool(form & out_holds), "a rejected run created out");
        if (form & out_holds) require(listing.starts_with(earlier), "what out held before was changed");
        require(crlf_only(listing), "out has a line break without CR");
        // The header line and every row end in a line break, then the closing follows.
        if (code == 0)
            require(listing.ends_with(two ? "\r\n\r\n" : "\r\n\r\n\r\n"), "a finished run did not close its block");
    }
    std::error_code ec;
    fs::remove(dir / "out", ec);
    return 0;
}
