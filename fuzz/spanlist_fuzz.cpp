// spanlist and spanlist2 over an address list from the fuzzer.
//
// Input: a form byte (layout below), then the address list.

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzzkit.h"
#include "spanlist.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

constexpr std::uint8_t labelled = 0x01;  // spanlist2, else spanlist
// Bits 1-2: two arguments (0 and 1), one (2) or three (3).
// Bits 3-4: in-file is a file (0 and 1), missing (2) or the out-file itself (3).
constexpr std::uint8_t out_directory = 0x20;  // out-file is a directory

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The entries of a list: its lines after the head and tail lines, for the
// labelled maker only those holding a word. Lines end at LF; a last line
// without one still counts.
std::size_t entries(const std::string& list, bool need_word) {
    std::size_t n = 0, line = 0;
    bool word = false, open = false;
    for (char c : list) {
        if (c == '\n') {
            if (line++ >= 2 && (word || !need_word)) ++n;
            word = open = false;
        } else {
            open = true;
            word = word || !blank(c);
        }
    }
    if (open && line >= 2 && (word || !need_word)) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    std::uint8_t form = in.byte();
    bool two = form & labelled;
    std::string list = in.rest();

    const fs::path& dir = scratch();
    save(dir / "list", list);
    fs::create_directory(dir / "dir");
    int in_form = (form >> 3) & 3;
    std::string out_path = (dir / ((form & out_directory) ? "dir" : "script")).string();
    std::string in_path = in_form == 2 ? (dir / "none").string() : in_form == 3 ? out_path : (dir / "list").string();
    if (in_form == 3 && !(form & out_directory)) save(out_path, list);

    std::vector<std::string> args = {in_path, out_path};
    int arity = (form >> 1) & 3;
    if (arity == 2) args.pop_back();
    if (arity == 3) args.push_back("extra");

    auto core = [two](std::span<const char* const> a, std::FILE* out, std::FILE* err) {
        return spanlist::run(two ? spanlist::labelled : spanlist::plain, a, out, err);
    };
    int before = lowest_free_descriptor();
    int code = call(core, args);
    require(lowest_free_descriptor() == before, "a descriptor was left open");

    require(code >= 0 && code <= 5, "exit code outside 0 to 5");
    if (arity < 2 && in_form < 2 && !(form & out_directory)) {
        require(code == 0 || code == 3 || code == 4, "a run over usable files exited with 1, 2 or 5");
        std::string_view script = load(dir / "script");
        require(crlf_only(script), "the script has a line break without CR");
        // A NUL ends a word where the list is scanned as C text: leave those lists be.
        bool plain_text = list.find('\0') == std::string::npos;
        if (code == 0 && (plain_text || !two)) {
            require(count(script, '\n') + 1 == entries(list, two), "not one script line per entry after the first");
        }
    }
    std::error_code ec;
    fs::remove(dir / "script", ec);
    return 0;
}
