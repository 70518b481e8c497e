// textpack over any table, file and script: a damaged one is refused with
// the file as it was; every dump, inserted again unedited, gives the file
// back byte for byte; and an insert of any script keeps the file's size.
//
// Input: a form byte (bits below), a count byte, the table and the script
// each led by its length in two bytes, then the file's bytes, the rest of
// the input (describe() below).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzzkit.h"
#include "textpack/textpack.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

constexpr std::uint8_t by_range = 0x01;  // --range, else --pointers
constexpr std::uint8_t fixed = 0x02;     // --fixed, from the count byte
constexpr std::uint8_t split = 0x04;     // --split
constexpr std::uint8_t new_font = 0x08;  // the fuzzed script inserted with --table

struct Input {
    std::uint8_t form = 0;
    std::uint8_t count = 0;
    std::string table;
    std::string script;
    std::string file;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    f.byte(x.count);
    f.counted(x.table, 2);
    f.counted(x.script, 2);
    f.rest(x.file);
}

std::vector<std::string> dump_arguments(const Input& x) {
    std::vector<std::string> args = {"dump", "g.bin", "t.tbl", "s.txt"};
    const unsigned count = x.count % 16 + 1;
    char end[16];
    std::snprintf(end, sizeof end, "%zX", x.file.empty() ? 0 : x.file.size() - 1);
    if (x.form & by_range) {
        args.insert(args.end(), {"--range", std::string("0-") + end});
        if (x.form & fixed) args.insert(args.end(), {"--fixed", std::to_string(count)});
    } else {
        args.insert(args.end(), {"--pointers", "0", "--count", std::to_string(count), "--at", "8000:0"});
        if (x.form & split) args.insert(args.end(), {"--split", std::to_string(count)});
    }
    return args;
}

const std::string font =
    "00=A\n01=B\n02=C\n03=D\n0001=AB\n0102=BC\n20= \n*FE=<LINE>\n/FF=<END>\n$F0=<W>,1\n# comment\n";

std::vector<Seed<Input>> seeds() {
    const std::string strings = std::string("\x04\x80\x08\x80\x00\x01\xFF\x02\x03\xFE\xFF\xF0\x07\x00\xFF", 15);
    return {
        {"pointers", {.form = 0, .count = 1, .table = font, .script = "", .file = strings}},
        {"range", {.form = by_range, .count = 0, .table = font, .script = "", .file = strings}},
        {"fixed", {.form = by_range | fixed, .count = 4, .table = font, .script = "", .file = strings}},
        {"split", {.form = split, .count = 1, .table = font, .script = "", .file = strings}},
        {"script",
         {.form = 0,
          .count = 1,
          .table = font,
          .script = "#block b pointers $0 count 2 at $8000:$0 table t.tbl\n#space $4-$E\n#fill 20\n#string 0 $4\n"
                    "ABC<LINE>\nD<END>\n#string 1 = 0\n",
          .file = strings}},
        {"kana", {.form = new_font, .count = 2, .table = "0A=あ\n0B=ア\n/FF=<END>\n", .script = "", .file = strings}},
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_when_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input x = read_input<Input>(data, size);
    const fs::path work = scratch() / "work";
    fs::create_directory(work);
    static const fs::path home = fs::current_path();
    fs::current_path(work);
    save("t.tbl", x.table);
    save("g.bin", x.file);

    const int dumped = call(textpack::run, dump_arguments(x));
    require(dumped == 0 || dumped == 4 || dumped == 5, "dump ended other than done or a refusal of its input");
    require(load("g.bin") == x.file, "dump changed the file");
    if (dumped == 0) {
        require(crlf_only(load("s.txt")), "the script has a bare line feed");
        const int inserted = call(textpack::run, {"insert", "s.txt", "g.bin"});
        require(inserted == 0, "an unedited script was refused");
        require(load("g.bin") == x.file, "an unedited script changed the file");
    } else {
        require(!fs::exists("s.txt"), "a refused dump left a script");
    }

    save("f.txt", x.script);
    std::vector<std::string> args = {"insert", "f.txt", "g.bin"};
    if (x.form & new_font) args.insert(args.end(), {"--table", "t.tbl"});
    const int code = call(textpack::run, args);
    require(code == 0 || (code >= 2 && code <= 6), "insert ended other than done or a refusal");
    const std::string_view after = load("g.bin");
    if (code != 0) require(after == x.file, "a refused insert changed the file");
    require(after.size() == x.file.size(), "insert changed the file's size");

    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
