// The Windows programs as cmd starts them: from a wide command line, which
// the C runtime splits into arguments and whose wildcards it expands, as a
// POSIX shell would have done before. Names outside the ANSI code page
// reach the programs whole, as inputs, outputs, base directories and
// wildcards: the Japanese rows where that code page is 1252, the accented
// ones where it is 932.

#include <png.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/pathname.h"
#include "fixtures/diskimage.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"
#include "tests/tilesheet/pictures.h"

namespace fs = std::filesystem;

namespace {

using kit::test::crlf;
using kit::test::platform::console;
using kit::test::platform::error_text;

// Each program's .exe, by the name a command line starts with: one entry
// for every program the build makes.
const std::map<std::string, std::string> programs = {
#include "programs.inc"
};

struct Ran {
    int exit_code = 0;
    std::string out;
    std::string err;
};

HANDLE inheritable(const fs::path& path) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts `exe` with `command_line` (UTF-8) exactly as typed, in `dir`; the
// console streams go to files of `logs`.
Ran start(const std::string& exe, const std::string& command_line, const std::string& dir,
          const kit::test::ScratchDir& logs) {
    fs::path out = fs::path(logs.path()) / "out", err = fs::path(logs.path()) / "err";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = inheritable(out);
    si.hStdError = inheritable(err);
    PROCESS_INFORMATION pi{};
    Ran r;
    const fs::path program = fs::absolute(exe);
    std::wstring line = kit::native_path(command_line).native();
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, kit::native_path(dir).c_str(),
                        &si, &pi)) {
        ADD_FAILURE() << "cannot start " << program.string();
        r.exit_code = -2;
    } else {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        r.exit_code = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    r.out = logs.read("out");
    r.err = logs.read("err");
    return r;
}

struct Row {
    std::string name;
    std::string command_line;  // its first word names the program
    std::vector<kit::test::File> files;
    int exit_code;
    std::optional<std::string> out;  // standard output, byte for byte, where given
    std::string err_start;           // how standard error begins
    std::vector<kit::test::File> expect = {};
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class CommandLine : public ::testing::TestWithParam<Row> {};

TEST_P(CommandLine, Row) {
    const Row& r = GetParam();
    auto program = programs.find(r.command_line.substr(0, r.command_line.find(' ')));
    ASSERT_NE(program, programs.end()) << "no program for " << r.command_line;
    // The name of the directory the run is in is not ASCII either.
    kit::test::ScratchDir scratch, logs;
    const std::string dir = scratch.path() + "/ディスク";
    for (const auto& f : r.files) scratch.write("ディスク/" + f.path, f.bytes);
    fs::create_directories(kit::native_path(dir));
    Ran ran = start(program->second, r.command_line, dir, logs);
    EXPECT_EQ(ran.exit_code, r.exit_code);
    if (r.out) {
        EXPECT_EQ(ran.out, *r.out);
    }
    EXPECT_EQ(ran.err.substr(0, r.err_start.size()), r.err_start) << ran.err;
    for (const auto& f : r.expect) EXPECT_EQ(scratch.read("ディスク/" + f.path), f.bytes) << f.path;
}

const std::string no_sides = std::string("FDS\x1A", 4) + std::string(12, '\0');
const std::string one_file = fixture::image(
    {fixture::side({fixture::disk_header(), fixture::file_amount(1), fixture::file(0, "ZELDA   ", "xyz")})});
// What sidepack unpacks `one_file` into, beside its one data file.
const std::string one_file_manifest = R"({
  "form": "fwnes",
  "container": "0000000000000000000000",
  "sides": [{
    "info": {
      "manufacture_code": 164, "game_name": "SRL ", "game_version_number": 1, "side_number": 0,
      "disk_number": 0, "err_9": 0, "err_10": 0, "boot_read_file_code": 15,
      "bytes_26_30": "FFFFFFFFFF", "manufacture_permit_date": "610221",
      "bytes_34_43": "FFFFFFFFFFFFFFFFFFFF", "create_date": "621127", "bytes_47_55": "FFFFFFFFFFFFFFFFFF"
    },
    "file_amount": 1,
    "files": [{"number": 0, "id": 16, "name": "ZELDA   ", "address": "0x6000", "size": 3, "type": 0,
               "data": "DISK_00/ZELDA___.BIN"}],
    "hidden_files": [],
    "rest": null
  }]
})";
const std::string sidereel_usage = console("sidereel <fds-file> [-o [base directory]]\n\t-o\toutput fds files\n\n");
const std::string rowdump2_usage = console("rowdump2 <in> <out> <org> <start> <end> <label> <dsize> <rowsize>\n\n");
const std::string listed = console("End of FDS Disk Set\nSuccess!\n");

// The programs' console lines name files as the command line gave them, in
// UTF-8.
std::string seamwalk_out(const std::string& game, const std::string& cdl, const std::string& out) {
    return console("Loaded " + game + "\nLoaded " + cdl + "\nWriting " + out +
                   "\nWorking...\nFinished!  1 bytes read!\n");
}

// A sheet of one row of 16 cells whose first tile has its top-left pixel in
// colour 3, and the 16 tiles a new file takes of it.
const std::string one_row_sheet = [] {
    pictures::Picture p{
        .width = 128, .height = 8, .pixels = std::vector<std::uint8_t>(128 * 8, 0), .palette = pictures::greys};
    p.at(0, 0) = 3;
    return pictures::encode(p, {"indexed", PNG_COLOR_TYPE_PALETTE, 2});
}();
const std::string one_row_tiles =
    std::string("\x80", 1) + std::string(7, '\0') + std::string("\x80", 1) + std::string(16 * 16 - 9, '\0');

const std::string one_rts = "\t$ = $8000\r\n\r\n\trts\r\n\r\n";
const std::string span_list = "rowdump2 ゲーム.nes 表.asm 7FF0\n1 10\nPalette 8000\nEnd 8020\n";

// clang-format off
const std::vector<Row> rows = {
    // Wildcards, expanded before the program counts its arguments.
    {"two matches are two arguments",
     "sidereel *.fds", {{"a.fds", no_sides}, {"b.fds", no_sides}},
     3, sidereel_usage, console("Bad parameter after file!\n")},
    {"one match is that file",
     "sidereel *.fds", {{"a.fds", no_sides}, {"a.txt", "x"}},
     0, listed, ""},
    // Windows refuses * in a name: the open of the pattern as typed fails.
    {"no match stays as typed",
     "sidereel *.fds", {{"a.txt", "x"}},
     2, "", console("Bad filename!\n: " + error_text(EINVAL) + "\n")},
    {"two matches make too many parameters",
     "rowdump2 *.bin out.asm 0 0 1 L 1 10", {{"a.bin", "A"}, {"b.bin", "B"}},
     1, rowdump2_usage + console("Too many parameters!\n"), ""},
    {"one match dumps that file, its CR LF written once",
     "rowdump2 *.bin out.asm 0 0 1 L 1 10", {{"a.bin", "A"}},
     0, "Finished! ^_^  1 bytes done!", "", {{"out.asm", "L:\r\n\t.byte $41\r\n\r\n"}}},
    {"two Japanese matches are two arguments",
     "sidereel ゼ*.fds", {{"ゼルダ.fds", no_sides}, {"ゼビウス.fds", no_sides}},
     3, sidereel_usage, console("Bad parameter after file!\n")},
    {"one Japanese match is that file",
     "sidereel *.fds", {{"ゼルダ.fds", no_sides}, {"a.txt", "x"}},
     0, listed, ""},

    // Names outside the ANSI code page, and accented ones inside it: every
    // program's inputs and outputs.
    {"seamwalk Japanese names",
     "seamwalk ゲーム.nes 0 ゲーム.cdl 0 1 出力.asm n 8000", {{"ゲーム.nes", "\x60"}, {"ゲーム.cdl", "\x01"}},
     0, seamwalk_out("ゲーム.nes", "ゲーム.cdl", "出力.asm"), "", {{"出力.asm", one_rts}}},
    {"seamwalk accented names",
     "seamwalk Café.nes 0 Café.cdl 0 1 Résumé.asm n 8000", {{"Café.nes", "\x60"}, {"Café.cdl", "\x01"}},
     0, seamwalk_out("Café.nes", "Café.cdl", "Résumé.asm"), "", {{"Résumé.asm", one_rts}}},
    {"sidereel Japanese image",
     "sidereel ゼルダ.fds", {{"ゼルダ.fds", no_sides}},
     0, listed, ""},
    {"sidereel accented image",
     "sidereel Café.fds", {{"Café.fds", no_sides}},
     0, listed, ""},
    {"sidereel Japanese base directory made, its files extracted",
     "sidereel ゼルダ.fds -o 伝説", {{"ゼルダ.fds", one_file}},
     0, std::nullopt, "", {{"伝説/DISK_00/ZELDA___.BIN", "xyz"}}},
    {"sidereel accented base directory entered, its files extracted",
     "sidereel Café.fds -o Crème", {{"Café.fds", one_file}, {"Crème/keep", "k"}},
     0, std::nullopt, "", {{"Crème/DISK_00/ZELDA___.BIN", "xyz"}, {"Crème/keep", "k"}}},
    {"rowdump Japanese names",
     "rowdump データ.bin 表.asm 0 0 2 1 8", {{"データ.bin", "AB"}, {"表.asm", "; 前\r\n"}},
     0, "Finished! ^_^  2 bytes done!", "",
     {{"表.asm", crlf("; 前\n; Working file データ.bin from 0 to 2\n\t.byte $41, $42\n\n\n")}}},
    {"rowdump2 accented names",
     "rowdump2 Données.bin Résumé.asm 0 0 1 Étiquette 1 8", {{"Données.bin", "A"}},
     0, "Finished! ^_^  1 bytes done!", "", {{"Résumé.asm", crlf("Étiquette:\n\t.byte $41\n\n")}}},
    {"spanlist2 Japanese names",
     "spanlist2 一覧.lst 台本.bat", {{"一覧.lst", span_list}},
     0, console("Finished!  1 lines written! ^_^\n\n"), "",
     {{"台本.bat", crlf("rowdump2 ゲーム.nes 表.asm 7FF0 8000 8020 Palette 1 10\n")}}},
    {"spanlist accented names",
     "spanlist Liste.lst Scénario.bat", {{"Liste.lst", "rowdump a.bin b.asm 0\n1 8\n8000\n8010\n"}},
     0, console("Finished!  1 lines written! ^_^\n\n"), "", {{"Scénario.bat", crlf("rowdump a.bin b.asm 0 8000 8010 1 8\n")}}},

    {"sidepack Japanese image unpacked into a Japanese directory",
     "sidepack unpack ゼルダ.fds 伝説", {{"ゼルダ.fds", one_file}},
     0, console("Unpacked 1 side and 1 file into 伝説\n"), "", {{"伝説/DISK_00/ZELDA___.BIN", "xyz"}}},
    {"sidepack accented directory packed into an accented image",
     "sidepack pack Crème Café.fds", {{"Crème/disk.json", one_file_manifest}, {"Crème/DISK_00/ZELDA___.BIN", "xyz"}},
     0, console("Packed 1 side into Café.fds\n"), "", {{"Café.fds", one_file}}},

    {"tilesheet Japanese tiles exported to a Japanese picture",
     "tilesheet export ゲーム.chr 絵.png", {{"ゲーム.chr", std::string(16, '\x5A')}},
     0, console("Exported 1 tile to 絵.png, 128 x 8 pixels\n"), ""},
    {"tilesheet accented picture imported into accented tiles",
     "tilesheet import Résumé.png Café.chr", {{"Résumé.png", one_row_sheet}},
     0, console("Imported 16 tiles into Café.chr at 0x0\n"), "", {{"Café.chr", one_row_tiles}}},

    {"textpack Japanese game dumped through a Japanese table",
     "textpack dump ゲーム.bin 文字.tbl 台本.txt --range 0-2", {{"ゲーム.bin", "\x0A\x0B\xFF"}, {"文字.tbl", "0A=あ\n0B=い\n/FF=<END>\n"}},
     0, console("Dumped 1 string of block block to 台本.txt\n"), "",
     {{"台本.txt", crlf("// textpack script: the strings of ゲーム.bin through 文字.tbl\n"
                       "#block block range $0-$2 table 文字.tbl\n#string 0 $0\nあい<END>\n")}}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, CommandLine, ::testing::ValuesIn(rows), kit::test::RowName{});

}  // namespace
