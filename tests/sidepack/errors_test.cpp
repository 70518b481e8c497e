// The command line, and every way a call or its input can be bad: the
// message names what is wrong, the exit code says which kind, and no image
// is left behind.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/diskimage.h"
#include "tests/sidepack/sidepack_rows.h"

namespace fs = std::filesystem;

namespace {

using kit::test::bytes;
using nlohmann::json;
using rows::two_files;
using rows::unpacked;

const std::string usage_start = "sidepack unpack <image> <dir>\n";

struct Row {
    std::string name;
    std::vector<std::string> args;
    std::function<void()> setup = {};
    int exit_code = 0;
    std::string out = {};  // what standard output must hold
    std::string err = {};  // what standard error must hold; empty: nothing at all
    std::vector<std::string> absent = {};
    std::vector<kit::test::File> expect = {};
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// The manifest of two_files() with one change.
std::function<void()> edited(std::function<void(json&)> edit) {
    return [edit] { unpacked(two_files(), edit); };
}

json& first_file(json& m) { return m["sides"][0]["files"][0]; }

const std::string bad = "sidepack: d/disk.json: ";

const std::vector<Row> table = {
    // The command line.
    {.name = "no arguments", .args = {}, .out = usage_start},
    {.name = "help anywhere", .args = {"pack", "x", "--help"}, .out = usage_start},
    {.name = "version anywhere", .args = {"unpack", "--version"}, .out = "sidepack (famikit) "},
    {.name = "version beside an unknown option",
     .args = {"--version", "-o"},
     .exit_code = 1,
     .err = "sidepack: unknown option -o\n"},
    {.name = "unknown option", .args = {"unpack", "--fast", "a", "b"}, .exit_code = 1, .err = usage_start},
    {.name = "unknown option named",
     .args = {"unpack", "-x", "a", "b"},
     .exit_code = 1,
     .err = "sidepack: unknown option -x\n"},
    {.name = "unknown command",
     .args = {"list", "a", "b"},
     .exit_code = 1,
     .err = "sidepack: unknown command list: expected unpack or pack\n"},
    {.name = "too few for unpack",
     .args = {"unpack", "a"},
     .exit_code = 1,
     .err = "sidepack: unpack takes <image> <dir>\n"},
    {.name = "too many for pack",
     .args = {"pack", "a", "b", "c"},
     .exit_code = 1,
     .err = "sidepack: pack takes <dir> <image>\n"},
    {.name = "both forms",
     .args = {"pack", "--fwnes", "d", "o.fds", "--headerless"},
     .exit_code = 1,
     .err = "sidepack: --fwnes and --headerless together"},
    {.name = "a form for unpack",
     .args = {"unpack", "img.fds", "d", "--headerless"},
     .exit_code = 1,
     .err = "sidepack: --headerless is for pack"},
    {.name = "-- ends the options",
     .args = {"unpack", "--", "-img.fds", "-d"},
     .setup = [] { rows::write("-img.fds", two_files()); },
     .out = "Unpacked 1 side and 2 files into -d\n",
     .expect = {{"-d/DISK_00/FIRST___.BIN", "abc"}, {"-d/DISK_00/SECOND__.BIN", "defgh"}}},

    // unpack's input and directory.
    {.name = "missing image",
     .args = {"unpack", "none.fds", "d"},
     .exit_code = 2,
     .err = std::string("sidepack: cannot open none.fds: ") + std::strerror(ENOENT),
     .absent = {"d"}},
    {.name = "no disk image",
     .args = {"unpack", "img.fds", "d"},
     .setup = [] { rows::write("img.fds", "FDS\x1B" + std::string(12, '\0')); },
     .exit_code = 4,
     .err = "sidepack: img.fds: neither an fwNES container nor a headerless image\n",
     .absent = {"d"}},
    {.name = "container of the wrong size",
     .args = {"unpack", "img.fds", "d"},
     .setup = [] { rows::write("img.fds", two_files() + "x"); },
     .exit_code = 4,
     .err = "sidepack: img.fds: the size is not 16 bytes and 65500 for each side the container counts\n",
     .absent = {"d"}},
    {.name = "headerless sides cut short",
     .args = {"unpack", "img.fds", "d"},
     .setup = [] { rows::write("img.fds", two_files().substr(16, 65499)); },
     .exit_code = 4,
     .err = "sidepack: img.fds: begins as a side does, but is no whole number of sides\n",
     .absent = {"d"}},
    {.name = "directory not empty",
     .args = {"unpack", "img.fds", "d"},
     .setup =
         [] {
             rows::write("img.fds", two_files());
             fs::create_directory("d");
             rows::write("d/keep", "mine");
         },
     .exit_code = 3,
     .err = "sidepack: d must be a new or empty directory: ",
     .absent = {"d/disk.json", "d/DISK_00"},
     .expect = {{"d/keep", "mine"}}},

    // pack's manifest.
    {.name = "no manifest",
     .args = {"pack", "d", "o.fds"},
     .setup = [] { fs::create_directory("d"); },
     .exit_code = 2,
     .err = "sidepack: cannot open d/disk.json: ",
     .absent = {"o.fds"}},
    {.name = "not JSON",
     .args = {"pack", "d", "o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             rows::write("d/disk.json", "{\"form\": fwnes}");
         },
     .exit_code = 5,
     .err = bad + "(the text): expected JSON, found parse error at line 1",
     .absent = {"o.fds"}},
    {.name = "name of more than 8 bytes",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["name"] = "NINE BYTE"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].name: expected a text of at most 8 characters, each of U+0000 to U+00FF for "
                  "one byte, found \"NINE BYTE\"\n",
     .absent = {"o.fds"}},
    {.name = "name with a character above U+00FF",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["name"] = "\xE3\x82\xBC"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].name: expected a text of at most 8",
     .absent = {"o.fds"}},
    {.name = "size over 65535",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["size"] = 65536; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].size: expected a whole number from 0 to 65535, found 65536\n",
     .absent = {"o.fds"}},
    {.name = "field of the wrong type",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["type"] = "0"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].type: expected a whole number from 0 to 255, found \"0\"\n",
     .absent = {"o.fds"}},
    {.name = "field missing",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { m["sides"][0]["info"].erase("disk_number"); }),
     .exit_code = 5,
     .err = bad + ".sides[0].info.disk_number: expected a field of that name, found nothing\n",
     .absent = {"o.fds"}},
    {.name = "address out of range",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["address"] = "0x10000"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].address: expected an address",
     .absent = {"o.fds"}},
    {.name = "hex field of the wrong length",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { m["sides"][0]["info"]["create_date"] = "6211"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].info.create_date: expected 6 hexadecimal digits, found \"6211\"\n",
     .absent = {"o.fds"}},
    {.name = "unknown form",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { m["form"] = "zip"; }),
     .exit_code = 5,
     .err = bad + ".form: expected \"fwnes\" or \"headerless\", found \"zip\"\n",
     .absent = {"o.fds"}},
    {.name = "more than 255 sides",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) {
         for (int s = 0; s < 255; ++s) m["sides"].push_back(m["sides"][0]);
     }),
     .exit_code = 5,
     .err = bad + ".sides: expected at most 255 sides, as many as the fwNES container counts, found 256\n",
     .absent = {"o.fds"}},
    {.name = "a side that is no object",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) {
         m["sides"].push_back(json::array({1, 2}));
     }),
     .exit_code = 5,
     .err = bad + ".sides[1]: expected an object, found an array\n",
     .absent = {"o.fds"}},
    {.name = "missing hidden data file",
     .args = {"pack", "d", "o.fds"},
     .setup =
         [] {
             unpacked(fixture::image(
                 {fixture::side({fixture::disk_header(), fixture::file_amount(1), fixture::file(0, "SHOWN   ", "a"),
                                 fixture::file(1, "HIDDEN  ", "b"), fixture::file(2, "HIDDEN2 ", "c")})}));
             fs::remove("d/DISK_00/HIDDEN2_.BIN");
         },
     .exit_code = 5,
     .err = bad + ".sides[0].hidden_files[1].data: expected a file that is there",
     .absent = {"o.fds"}},
    {.name = "missing data file",
     .args = {"pack", "d", "o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             fs::remove("d/DISK_00/SECOND__.BIN");
         },
     .exit_code = 5,
     .err =
         bad + ".sides[0].files[1].data: expected a file that is there, found \"DISK_00/SECOND__.BIN\", which is not\n",
     .absent = {"o.fds"}},
    {.name = "data file over 65535 bytes",
     .args = {"pack", "d", "o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             rows::write("d/DISK_00/FIRST___.BIN", std::string(65536, 'x'));
         },
     .exit_code = 5,
     .err =
         bad +
         ".sides[0].files[0].data: expected a file of at most 65535 bytes, found \"DISK_00/FIRST___.BIN\" of 65536\n",
     .absent = {"o.fds"}},
    {.name = "data path leading out of the directory",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["data"] = "DISK_00/../../img.fds"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].data: expected a file in the directory",
     .absent = {"o.fds"}},
    {.name = "absolute data path",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["data"] = "/etc/passwd"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].data: expected a file in the directory",
     .absent = {"o.fds"}},
    {.name = "data path with a backslash",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["data"] = "DISK_00\\FIRST.BIN"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].data: expected a file in the directory",
     .absent = {"o.fds"}},
    {.name = "data path with a drive",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { first_file(m)["data"] = "C:FIRST.BIN"; }),
     .exit_code = 5,
     .err = bad + ".sides[0].files[0].data: expected a file in the directory",
     .absent = {"o.fds"}},
    {.name = "file amount without a disk info block",
     .args = {"pack", "d", "o.fds"},
     .setup = edited([](json& m) { m["sides"][0]["info"] = nullptr; }),
     .exit_code = 5,
     .err = bad + ".sides[0].file_amount: expected null, as the side has no disk info block",
     .absent = {"o.fds"}},
    {.name = "headerless image of no sides",
     .args = {"pack", "d", "o.fds", "--headerless"},
     .setup = [] { unpacked(fixture::image({})); },
     .exit_code = 5,
     .err = bad + ".sides: expected at least one side",
     .absent = {"o.fds"}},

    // pack's output.
    {.name = "side over 65500 bytes",
     .args = {"pack", "d", "o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             rows::write("d/DISK_00/FIRST___.BIN", std::string(65500 - 56 - 2 - 17 - 16 - 6 + 1, 'x'));
         },
     .exit_code = 6,
     .err = "sidepack: side 0 is 1 bytes over the 65500 a side holds\n",
     .absent = {"o.fds"}},
    {.name = "side too long for a real disk is only warned about",
     .args = {"pack", "d", "o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             rows::write("d/DISK_00/FIRST___.BIN", std::string(65000, 'x'));
         },
     .out = "Packed 1 side into o.fds\n",
     // 28300 + 8 * (56 + 2 + 16 + 65001 + 16 + 6) + 976 * 5
     .err = "sidepack: warning: side 0 would not fit on a real disk: its blocks need about 553956 bits with the "
            "lead-in and the gaps between them, 29956 more than the 524000 of a side\n"},
    {.name = "fails without touching the image there",
     .args = {"pack", "d", "o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             rows::write("o.fds", "old");
             fs::remove("d/DISK_00/FIRST___.BIN");
         },
     .exit_code = 5,
     .err = bad,
     .absent = {"o.fds.part"},
     .expect = {{"o.fds", "old"}}},
    {.name = "output is a data file",
     .args = {"pack", "d", "d/DISK_00/FIRST___.BIN"},
     .setup = [] { unpacked(two_files()); },
     .exit_code = 2,
     .err = "sidepack: d/DISK_00/FIRST___.BIN is one of the inputs (d/DISK_00/FIRST___.BIN)",
     .absent = {"d/DISK_00/FIRST___.BIN.part"},
     .expect = {{"d/DISK_00/FIRST___.BIN", "abc"}}},
    {.name = "output is the manifest",
     .args = {"pack", "d", "d/disk.json"},
     .setup = [] { unpacked(two_files()); },
     .exit_code = 2,
     .err = "sidepack: d/disk.json is one of the inputs"},
    {.name = "output is a directory",
     .args = {"pack", "d", "d"},
     .setup = [] { unpacked(two_files()); },
     .exit_code = 3,
     .err = "sidepack: cannot write d: "},
    {.name = "pack over an existing image",
     .args = {"pack", "d", "o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             rows::write("o.fds", "old");
         },
     .out = "Packed 1 side into o.fds\n",
     .absent = {"o.fds.part"},
     .expect = {{"o.fds", two_files()}}},
};

class Calls : public ::testing::TestWithParam<Row> {};

TEST_P(Calls, Row) {
    const Row& r = GetParam();
    kit::test::ScratchDir dir;
    if (r.setup) {
        kit::test::WorkingDirectory inside(dir.path());
        r.setup();
    }
    auto o = kit::test::run_in(dir, rows::core, r.args);
    EXPECT_EQ(o.exit_code, r.exit_code) << o.err;
    EXPECT_NE(o.out.find(r.out), std::string::npos) << "standard output was:\n" << o.out;
    if (r.err.empty()) {
        EXPECT_EQ(o.err, "");
    } else {
        EXPECT_NE(o.err.find(r.err), std::string::npos) << "standard error was:\n" << o.err;
    }
    for (const auto& p : r.absent) EXPECT_FALSE(dir.exists(p)) << p << " should not exist";
    for (const auto& f : r.expect) EXPECT_EQ(dir.read(f.path), f.bytes) << f.path;
}

INSTANTIATE_TEST_SUITE_P(Rows, Calls, ::testing::ValuesIn(table), kit::test::RowName{});

}  // namespace
