// spanlist and spanlist2 over an address list from the fuzzer.
//
// Input: a form byte (layout below), then the address list (describe()
// below).

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzzkit.h"
#include "spanlist/spanlist.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

constexpr std::uint8_t labelled = 0x01;  // spanlist2, else spanlist
// Bits 1-2: two arguments (0 and 1), one (2) or three (3).
// Bits 3-4: in-file is a file (0 and 1), missing (2) or the out-file itself (3).
constexpr std::uint8_t out_directory = 0x20;  // out-file is a directory

struct Input {
    std::uint8_t form = 0;
    std::string list;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    f.rest(x.list);
}

std::vector<Seed<Input>> seeds() {
    return {
        {"plain", Input{0, "rowdump game.bin tables.asm 7FF0\n1 10\n8000\n8020\n8080\n"}},
        {"labelled", Input{1, "rowdump2 game.bin tables.asm 7FF0\n1 10\nPalette 8000\nSprites 8020\nEnd 8080\n"}},
        {"crlf", Input{1, "rowdump2 g.bin t.asm 0\r\n1 1\r\nA\t10\r\nB 20 note\r\nC\r\n\r\n   \r\nD 40"}},
        {"blanks", Input{0, "\n\n8000 ; start\n\n  \n8080"}},
        {"nothing", Input{0, "head\ntail\n"}},
        {"same-file", Input{0x18, "h\nt\n1\n2\n"}},
    };
}

bool blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The lines of a list: each ends at LF, which takes a CR before it along; a
// last line without one still counts.
std::vector<std::string> lines_of(const std::string& list) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t nl = list.find('\n', at);
        if (nl == std::string::npos) {
            lines.push_back(list.substr(at));
            break;
        }
        std::string line = list.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = nl + 1;
    }
    return lines;
}

// An entry: its address and, for the labelled maker, its label; the first
// word and the second, or for a lone word that word and the whole line.
struct Entry {
    std::string label, address;
};

// The script a list must give: one line per two entries in a row, of the
// head, the first's address, the second's, the first's label (labelled
// maker only) and the tail. Empty when the list has no head and tail.
std::string script_of(const std::string& list, bool labelled) {
    std::vector<std::string> lines = lines_of(list);
    if (lines.size() < 2) return {};
    std::vector<Entry> entries;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (!labelled) {
            entries.push_back({"", l});
            continue;
        }
        std::vector<std::string> words;
        std::string word;
        for (char c : l + ' ') {
            if (!blank(c)) {
                word += c;
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        if (words.empty()) continue;
        entries.push_back({words[0], words.size() > 1 ? words[1] : l});
    }
    std::string script;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        script += lines[0] + ' ' + entries[i - 1].address + ' ' + entries[i].address + ' ';
        if (labelled) script += entries[i - 1].label + ' ';
        script += lines[1] + "\r\n";
    }
    return script;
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
    const std::string& list = x.list;

    const fs::path& dir = scratch();
    save(dir / "list", list);
    fs::create_directory(dir / "dir");
    int in_form = (form >> 3) & 3;
    std::string out_path = (dir / ((form & out_directory) ? "dir" : "script")).string();
    std::string in_path = in_form == 2 ? (dir / "none").string() : in_form == 3 ? out_path : (dir / "list").string();
    if (in_form == 3 && !(form & out_directory)) save(out_path, list);

    std::vector<std::string> args = {in_path, out_path};
    const bool counted = shape_count(args, (form >> 1) & 3, "extra");

    auto core = [two](std::span<const char* const> a, std::FILE* out, std::FILE* err) {
        return spanlist::run(two ? spanlist::labelled : spanlist::plain, a, out, err);
    };
    int code = call(core, args);

    require(code >= 0 && code <= 5, "exit code outside 0 to 5");
    if (counted && in_form < 2 && !(form & out_directory)) {
        require(code == 0 || code == 3 || code == 4, "a run over usable files exited with 1, 2 or 5");
        std::string_view script = load(dir / "script");
        require(crlf_only(script), "the script has a line break without CR");
        if (code == 0)
            require(script == script_of(list, two), "a line is not head, two entries in a row (and the label), tail");
        // The script is written whole or not at all, and there was none.
        if (code != 0) require(!fs::exists(dir / "script"), "a failed run left a script");
    }
    // Refused before either file is opened: the list is as it was.
    if (in_form == 3 && !(form & out_directory))
        require(load(dir / "script") == list, "the list did not survive as its own script");
    std::error_code ec;
    fs::remove(dir / "script", ec);
    return 0;
}
