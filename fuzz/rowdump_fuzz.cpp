// rowdump and rowdump2 over input bytes from the fuzzer, with any origin,
// range, label, item size and row size.
//
// Input: a form byte (layout below), the numbers org, start, end, dsize and
// rowsize, the label led by its length in one byte (rowdump2 only), and the
// rest as the input file (describe() below).

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/bytes.h"
#include "fuzz/fuzzkit.h"
#include "rowdump/rowdump.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

constexpr std::uint8_t labelled = 0x01;  // rowdump2, else rowdump
// Bits 1-2: the program's own argument count (0 and 1), one fewer (2), one more (3).
// Bits 3-4: `in` is a file (0 and 1), missing (2) or a directory (3).
constexpr std::uint8_t out_directory = 0x20;  // `out` is a directory
constexpr std::uint8_t out_holds = 0x40;      // `out` already holds a line, which must stay

const std::string earlier = "earlier\r\n";

struct Input {
    std::uint8_t form = 0;
    std::array<std::string, 5> numbers;  // org, start, end, dsize, rowsize
    std::string label;
    std::string input;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    for (std::string& n : x.numbers) f.number(n);
    if (x.form & labelled) f.counted(x.label, 1);
    f.rest(x.input);
}

std::vector<Seed<Input>> seeds() {
    std::string five = fixture::bytes({1, 2, 3, 4, 5});
    std::string ramp;
    for (int i = 0; i < 32; ++i) ramp.push_back(static_cast<char>(i));
    return {
        {"bytes", Input{0, {"0", "0", "5", "1", "2"}, "", five}},
        {"bytes-label", Input{1, {"0", "0", "5", "1", "2"}, "tbl", five}},
        {"words", Input{0, {"0", "0", "5", "2", "2"}, "", five}},
        {"words-label", Input{1 | out_holds, {"0", "0", "5", "2", "2"}, "tbl", five}},
        {"rows", Input{0, {"7FF0", "7FF0", "8010", "1", "10"}, "", ramp}},
        {"empty-range", Input{1, {"0", "40", "40", "1", "1"}, "none", ramp}},
        {"below-org", Input{1, {"8000", "7FFF", "8004", "1", "4"}, "low", ramp}},
        {"past-end", Input{0, {"0", "10", "30", "2", "3"}, "", ramp}},
        {"far", Input{0, {"80000000", "7FFFFFF0", "7FFFFFFF", "1", "1"}, "", ramp}},
    };
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The rows at the front of `text` read back, "\t.byte $xx, $xx\r\n" and so
// on, and taken off it: the bytes of their items in order. Aborts when a row
// holds more than `rowsize` items, or fewer without being the last.
std::string read_rows(std::string_view& text, int dsize, std::int64_t rowsize) {
    const std::string lead = dsize == 1 ? "\t.byte " : "\t.word ";
    std::string read;
    bool short_row = false;
    while (text.starts_with(lead)) {
        require(!short_row, "a row short of rowsize before the last");
        text.remove_prefix(lead.size());
        std::int64_t items = 0;
        for (;;) {
            require(text.size() >= 1 + 2u * dsize && text[0] == '$', "an item that is not $ and its digits");
            unsigned value = 0;
            for (int d = 1; d <= 2 * dsize; ++d) {
                int digit = hex_digit(text[d]);
                require(digit >= 0, "an item digit that is not a small hex digit");
                value = value << 4 | static_cast<unsigned>(digit);
            }
            text.remove_prefix(1 + 2u * dsize);
            for (int b = 0; b < dsize; ++b) read.push_back(static_cast<char>(value >> (8 * b)));
            require(++items <= rowsize, "a row longer than rowsize");
            if (text.starts_with(", ")) {
                text.remove_prefix(2);
                if (text.empty()) return read;  // the run failed inside this row
                continue;
            }
            require(text.starts_with("\r\n"), "an item followed by neither \", \" nor a line break");
            text.remove_prefix(2);
            short_row = items < rowsize;
            break;
        }
    }
    return read;
}

// The items of a listing that a run (exit 0 or 4) appended after `held`
// bytes: the header, then rows of the input's bytes from start - org on,
// then the closing; a failed run stops early, after whole items only.
void check_listing(std::string_view listing, std::size_t held, int code, bool two, const std::string& in_path,
                   const std::string& label, const std::vector<std::string>& numbers, const std::string& input) {
    std::string_view rest = listing.substr(held);
    if (code == 4 && rest.empty()) return;  // failed before the header
    const std::int32_t org = hex_value(numbers[0]), start = hex_value(numbers[1]), end = hex_value(numbers[2]);
    const int dsize = hex_value(numbers[3]);
    const std::int64_t rowsize = hex_value(numbers[4]);
    char range[64];
    std::snprintf(range, sizeof range, " from %X to %X\n", static_cast<unsigned>(start), static_cast<unsigned>(end));
    const std::string header =
        fixture::crlf(two ? label.substr(0, label.find('\0')) + ":\n" : "; Working file " + in_path + range);
    require(rest.starts_with(header), "the listing does not start with its header");
    rest.remove_prefix(header.size());
    const std::string items = read_rows(rest, dsize, rowsize);
    const std::int64_t offset = std::int64_t{start} - org;
    const std::int64_t wanted = (std::int64_t{end} - start) / dsize * dsize;
    if (code == 0) {
        require(rest == (two ? "\r\n" : "\r\n\r\n"), "a finished run did not close its block");
        require(static_cast<std::int64_t>(items.size()) == wanted, "a finished run did not dump the whole range");
    } else {
        require(rest.empty(), "a failed run wrote more after its rows");
        require(static_cast<std::int64_t>(items.size()) < wanted, "a failed run dumped the whole range");
    }
    if (!items.empty())
        require(offset >= 0 && static_cast<std::size_t>(offset) <= input.size() &&
                    std::string_view(input).substr(static_cast<std::size_t>(offset), items.size()) == items,
                "the items read back are not the input's bytes from start - org on");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_when_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input x = read_input<Input>(data, size);
    const std::uint8_t form = x.form;
    const bool two = form & labelled;
    const auto& [org, start, end, dsize, rowsize] = x.numbers;
    const std::string& label = x.label;
    const std::string& input = x.input;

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
    const bool counted = shape_count(args, (form >> 1) & 3, "1");

    auto core = [two](std::span<const char* const> a, std::FILE* out, std::FILE* err) {
        return rowdump::run(two ? rowdump::labelled : rowdump::commented, a, out, err);
    };
    int code = call(core, args);

    require(code >= 0 && code <= 5, "exit code outside 0 to 5");
    if (counted && in_form < 2 && !(form & out_directory)) {
        require(code == 0 || code == 3 || code == 4, "a run over usable files exited with 1, 2 or 5");
        std::error_code ec;
        bool exists = fs::exists(dir / "out", ec);
        std::string_view listing = exists ? load(dir / "out") : "";
        if (code == 3) require(exists == bool(form & out_holds), "a rejected run created out");
        if (form & out_holds) require(listing.starts_with(earlier), "what out held before was changed");
        require(crlf_only(listing), "out has a line break without CR");
        if (code == 0 || code == 4)
            check_listing(listing, (form & out_holds) ? earlier.size() : 0, code, two, in_path, label,
                          {org, start, end, dsize, rowsize}, input);
    }
    std::error_code ec;
    fs::remove(dir / "out", ec);
    return 0;
}
