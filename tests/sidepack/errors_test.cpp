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
using kit::test::Case;
// A line of its own on standard error, or a report with the system's text.
using kit::test::Report;
// Text handed to line() is a whole line and so brings its own newline. The braced reports in the
// table leave it out, and most of them give an errno such as ENOENT instead of spelling out the
// system's words for it, which differ from one C library to another.
const auto line = Report::line;
using nlohmann::json;
using rows::two_files;
using rows::unpacked;

// Compared as it stands, tabs included, so a change to the tool's help must be made here too. A
// call without arguments, or with --help, has it on standard output; a call that is refused has it
// on standard error, with the complaint straight after it. The table copies this string while it
// is being built, and objects at namespace scope in one source file are made in the order they are
// defined, so it must stay above the table.
const std::string usage =
    "sidepack unpack <image> <dir>\n"
    "sidepack pack <dir> <image> [--fwnes | --headerless]\n"
    "\tunpack\t\twrite the image's files and their manifest, disk.json, into <dir>\n"
    "\tpack\t\tbuild the image from <dir>/disk.json and the files it names\n"
    "\t--fwnes\t\twrite the image in the fwNES container\n"
    "\t--headerless\twrite the sides alone, without the container\n"
    "\t--help, --version, and -- before arguments that begin with -\n";

// The manifest of two_files() with one change.
std::function<void()> edited(std::function<void(json&)> edit) {
    // Nothing is unpacked while the table is built: the row only holds this function, to be called
    // later. The edit is therefore captured by copy, since a reference to the parameter would
    // dangle once edited() has returned.
    return [edit] { unpacked(two_files(), edit); };
}

// The reference leads into the manifest's own tree, so an assignment through it changes what is
// written back. On a tree that is not const, [] adds a key that is absent instead of failing: a
// misspelt field name in a row would add a field and leave the real one as it was.
json& first_file(json& m) { return m["sides"][0]["files"][0]; }

// The messages go on from here with the place in the manifest, as in .sides[0].files[0].name, or
// with (the text) where the JSON cannot be parsed at all. It holds the path d/disk.json, so a row
// that uses it must pass d as its directory. Like the usage text, it has to be defined before the
// table that copies it.
const std::string bad = "sidepack: d/disk.json: ";

// The manifest of two_files() with one change to its text, which JSON as a
// tree cannot make (a key given twice).
std::function<void()> edited_text(std::string find, std::string put) {
    // Both strings are copied into the function, as it is called after edited_text() has returned.
    return [find, put] {
        unpacked(two_files());
        // The text is searched just as unpack laid it out, so the rows' patterns depend on its
        // spacing and line breaks: one space after a colon, and a closing brace at the start of a
        // line for the outermost object alone.
        std::string text = rows::read("d/disk.json");
        // Only the first match is changed, so a pattern has to be one whose first match is the
        // place meant. "number": 1, with its opening quote passes over disk_number and the first
        // file, whose number is 0, and lands in files[1]; a line break followed at once by } is
        // found only at the end of the manifest, as the inner braces are indented.
        const std::size_t at = text.find(find);
        // Without a match the row would have nothing to test. The error names the text that was
        // looked for, where replace() at npos would throw an out_of_range that says nothing of it.
        if (at == std::string::npos) throw std::runtime_error("no " + find + " in the manifest");
        // The text found is taken out, so the replacement has to repeat it along with what it
        // adds. For the form, the replacement is the same pair again followed by a second one,
        // which gives the key twice; for the end of the manifest it begins with the comma that the
        // last entry lacks.
        text.replace(at, find.size(), put);
        rows::write("d/disk.json", text);
    };
}

// two_files() with its first file of `size` bytes: a side whose blocks need
// 33956 + 8 * size bits with the lead-in and the gaps.
std::function<void()> first_file_of(std::size_t size) {
    // The 33956 bits are 28300 of lead-in, five gaps of 976 between the six blocks (4880), and 8
    // for each of the 97 bytes that do not depend on the size: 56 and 2 for the disk info and file
    // amount blocks, 16 + 1 for the first file without its data, and 16 + 6 for the second file.
    return [size] {
        unpacked(two_files());
        // Only the data file is replaced. The manifest still says 3, the length of "abc", which is
        // why the rows that use this also expect a line saying that size 3 is stored as the new
        // length.
        rows::write("d/DISK_00/FIRST___.BIN", std::string(size, 'x'));
    };
}

// A side whose one file's data block ends at the side's last byte.
std::string filled_side() {
    // The blocks before the data take 56 bytes (disk info), 2 (file amount) and 16 (file header),
    // and the data block begins with 1 byte of its own. That leaves 65425 bytes of data, and the
    // sum is 65500 exactly. One byte more would not fit the side, and one less would not test its
    // very end.
    return fixture::image({fixture::side({fixture::disk_header(), fixture::file_amount(1),
                                          fixture::file(0, "FULL    ", std::string(65500 - 56 - 2 - 16 - 1, 'f'))})});
}

// A side whose file amount counts only its first file, KYODAKU- (ID 0),
// with a hidden file of ID 1: both at most the boot read file code, 15.
std::string boot_side(const std::vector<std::string>& added = {}) {
    using fixture::file;
    // The amount counts KYODAKU- and the added files but not the hidden one: 1 with nothing added,
    // 2 with one file added. This is the amount that pack is expected to store after raising it
    // for a file added to the manifest's list.
    std::vector<std::string> blocks = {
        fixture::disk_header(), fixture::file_amount(1 + static_cast<int>(added.size())),
        file({.number = 0, .id = 0, .name = "KYODAKU-", .address = 0x2800, .kind = 2}, "k")};
    // Added files must come before the hidden one. What is hidden is decided by position, as
    // whatever follows the first files that the amount counts; put after HIDDEN, an added file
    // would become the hidden one and HIDDEN would be counted.
    blocks.insert(blocks.end(), added.begin(), added.end());
    // The number stays 1 even when an added file has the number 1 as well. The row that adds BOOT
    // expects this, since pack keeps the number that the manifest gives the hidden file and does
    // not count anew.
    blocks.push_back(file({.number = 1, .id = 1, .name = "HIDDEN  "}, "h"));
    return fixture::image({fixture::side(blocks)});
}

// `image` unpacked, and a file added to the end of its first side's files:
// its manifest entry and, in the side's directory, its data.
std::function<void()> added(std::string image, json entry, std::string data) {
    // Used with both images, to show when a file is said to be loaded at boot. THIRD has ID 16,
    // above the boot code 15, so its row expects only the raised amount; BOOT has ID 15, equal to
    // the code, and its row expects the boot line too.
    return [image, entry, data] {
        // The entry goes to the end of files, ahead of anything in hidden_files, which the
        // manifest lists apart. The file_amount is left alone, so it is now one too small, and
        // pack has to raise it: from 2 to 3 for two_files(), from 1 to 2 for boot_side().
        unpacked(image, [entry](json& m) { m["sides"][0]["files"].push_back(entry); });
        // The entry's path counts from the manifest's directory, hence the d/ before it. The write
        // has to follow the unpacking, as unpack refuses a directory that already holds something.
        // Each entry must have a "data" key: the captured entry is const, and [] on a const tree
        // does not add a key that is absent but has undefined behaviour.
        rows::write("d/" + entry["data"].get<std::string>(), data);
    };
}

// The exit codes the rows expect: 1 for a command line that is refused, 2 for an input that cannot
// be opened or an output that is one of the inputs, 3 for a directory or output that cannot be
// written to, 4 for a file that is no disk image, 5 for the manifest and the data files it names,
// 6 for a side with too many bytes. Rows that give no code are calls that do their work, even
// where they warn. --help and --version are answered even where operands are missing, but an
// unknown option is refused even beside --version.
const std::vector<Case> table = {
    // The command line.
    {.name = "no arguments", .args = {}, .out = usage},
    {.name = "help anywhere", .args = {"pack", "x", "--help"}, .out = usage},
    {.name = "version anywhere",
     .args = {"unpack", "--version"},
     .out = std::string("sidepack (famikit) ") + KIT_VERSION + "\n"},
    {.name = "version beside an unknown option",
     .args = {"--version", "-o"},
     .exit_code = 1,
     .reports = {line(usage + "sidepack: unknown option -o\n")}},
    {.name = "unknown option",
     .args = {"unpack", "--fast", "a", "b"},
     .exit_code = 1,
     .reports = {line(usage + "sidepack: unknown option --fast\n")}},
    {.name = "unknown option named",
     .args = {"unpack", "-x", "a", "b"},
     .exit_code = 1,
     .reports = {line(usage + "sidepack: unknown option -x\n")}},
    {.name = "unknown command",
     .args = {"list", "a", "b"},
     .exit_code = 1,
     .reports = {line(usage + "sidepack: unknown command list: expected unpack or pack\n")}},
    {.name = "too few for unpack",
     .args = {"unpack", "a"},
     .exit_code = 1,
     .reports = {line(usage + "sidepack: unpack takes <image> <dir>\n")}},
    {.name = "too many for pack",
     .args = {"pack", "a", "b", "c"},
     .exit_code = 1,
     .reports = {line(usage + "sidepack: pack takes <dir> <image>\n")}},
    {.name = "both forms",
     .args = {"pack", "--fwnes", "d", "o.fds", "--headerless"},
     .exit_code = 1,
     .reports = {line(usage + "sidepack: --fwnes and --headerless together: an image has one form\n")}},
    {.name = "a form for unpack",
     .args = {"unpack", "img.fds", "d", "--headerless"},
     .exit_code = 1,
     .reports = {line(usage + "sidepack: --headerless is for pack: unpack keeps the image's form\n")}},
    {.name = "-- ends the options",
     .args = {"unpack", "--", "-img.fds", "-d"},
     .out = "Unpacked 1 side and 2 files into -d\n",
     .expect = {{"-d/DISK_00/FIRST___.BIN", "abc"}, {"-d/DISK_00/SECOND__.BIN", "defgh"}},
     .setup = [] { rows::write("-img.fds", two_files()); }},

    // unpack's input and directory.
    {.name = "missing image",
     .args = {"unpack", "none.fds", "d"},
     .exit_code = 2,
     .reports = {{"sidepack: cannot open none.fds", ENOENT}},
     .absent = {"d"}},
    {.name = "no disk image",
     .args = {"unpack", "img.fds", "d"},
     .exit_code = 4,
     .reports = {line("sidepack: img.fds: neither an fwNES container nor a headerless image\n")},
     .absent = {"d"},
     .setup = [] { rows::write("img.fds", "FDS\x1B" + std::string(12, '\0')); }},
    {.name = "container of the wrong size",
     .args = {"unpack", "img.fds", "d"},
     .exit_code = 4,
     .reports = {line("sidepack: img.fds: the size is not 16 bytes and 65500 for each side the container counts\n")},
     .absent = {"d"},
     .setup = [] { rows::write("img.fds", two_files() + "x"); }},
    {.name = "headerless sides cut short",
     .args = {"unpack", "img.fds", "d"},
     .exit_code = 4,
     .reports = {line("sidepack: img.fds: begins as a side does, but is no whole number of sides\n")},
     .absent = {"d"},
     .setup = [] { rows::write("img.fds", two_files().substr(16, 65499)); }},
    {.name = "directory not empty",
     .args = {"unpack", "img.fds", "d"},
     .exit_code = 3,
     .reports = {{"sidepack: d must be a new or empty directory", ENOTEMPTY}},
     .expect = {{"d/keep", "mine"}},
     .absent = {"d/disk.json", "d/DISK_00"},
     .setup =
         [] {
             // The image is a good one, so that the directory alone is the reason to refuse.
             rows::write("img.fds", two_files());
             fs::create_directory("d");
             // One file that unpack did not make is enough. The row expects it back unchanged and
             // neither disk.json nor DISK_00 beside it, so the check has to come before the first
             // write.
             rows::write("d/keep", "mine");
         }},

    // pack's manifest.
    {.name = "no manifest",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 2,
     .reports = {{"sidepack: cannot open d/disk.json", ENOENT}},
     .absent = {"o.fds"},
     .setup = [] { fs::create_directory("d"); }},
    {.name = "not JSON",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {{bad + "(the text): expected JSON, found parse error at line 1, column 11"}},
     .absent = {"o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             // The column in the message comes from this text: the f of fwnes stands at column 10
             // and is read as the start of false, and the w at column 11 is the first character
             // that cannot go on with it.
             rows::write("d/disk.json", "{\"form\": fwnes}");
         }},
    {.name = "name of more than 8 bytes",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[0].name: expected a text of at most 8 characters, each of U+0000 to "
                            "U+00FF for one byte, found \"NINE BYTE\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["name"] = "NINE BYTE"; })},
    {.name = "name with a character above U+00FF",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[0].name: expected a text of at most 8 characters, each of U+0000 to "
                            "U+00FF for one byte, found \"\\u30bc\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["name"] = "\xE3\x82\xBC"; })},
    {.name = "size over 65535",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[0].size: expected a whole number from 0 to 65535, found 65536\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["size"] = 65536; })},
    {.name = "field of the wrong type",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[0].type: expected a whole number from 0 to 255, found \"0\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["type"] = "0"; })},
    {.name = "field missing",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].info.disk_number: expected a field of that name, found nothing\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { m["sides"][0]["info"].erase("disk_number"); })},
    {.name = "address out of range",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(
         bad + ".sides[0].files[0].address: expected an address from \"0x0000\" to \"0xFFFF\", found \"0x10000\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["address"] = "0x10000"; })},
    {.name = "hex field of the wrong length",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].info.create_date: expected 6 hexadecimal digits, found \"6211\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { m["sides"][0]["info"]["create_date"] = "6211"; })},
    {.name = "unknown form",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".form: expected \"fwnes\" or \"headerless\", found \"zip\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { m["form"] = "zip"; })},
    {.name = "more than 255 sides",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides: expected at most 255 sides, as many as the fwNES container counts, found 256\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) {
         // The 255 copies join the side already there, which makes the 256 that the message
         // reports, one more than is allowed. The copies name the same data files as the first
         // side.
         for (int s = 0; s < 255; ++s) m["sides"].push_back(m["sides"][0]);
     })},
    {.name = "a side that is no object",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[1]: expected an object, found an array\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) {
         // The image has one side, so this element becomes sides[1], the place the message names.
         // It is valid JSON, which shows that the refusal is about the element's kind and not
         // about the parsing.
         m["sides"].push_back(json::array({1, 2}));
     })},
    {.name = "missing hidden data file",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].hidden_files[1].data: expected a file that is there, found "
                            "\"DISK_00/HIDDEN2_.BIN\", which is not\n")},
     .absent = {"o.fds"},
     .setup =
         [] {
             // The file amount is 1 and three files follow it, so the last two are hidden: HIDDEN
             // is hidden_files[0] and HIDDEN2 is hidden_files[1]. Taking away the data of the
             // second shows that the message counts within the hidden files and not over the whole
             // side.
             unpacked(fixture::image(
                 {fixture::side({fixture::disk_header(), fixture::file_amount(1), fixture::file(0, "SHOWN   ", "a"),
                                 fixture::file(1, "HIDDEN  ", "b"), fixture::file(2, "HIDDEN2 ", "c")})}));
             // The spaces that pad a name to 8 characters become underscores in the name of its
             // data file, so "HIDDEN2 " is found as HIDDEN2_.BIN.
             fs::remove("d/DISK_00/HIDDEN2_.BIN");
         }},
    {.name = "missing data file",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(
         bad +
         ".sides[0].files[1].data: expected a file that is there, found \"DISK_00/SECOND__.BIN\", which is not\n")},
     .absent = {"o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             fs::remove("d/DISK_00/SECOND__.BIN");
         }},
    {.name = "data file over 65535 bytes",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(
         bad +
         ".sides[0].files[0].data: expected a file of at most 65535 bytes, found \"DISK_00/FIRST___.BIN\" of 65536\n")},
     .absent = {"o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             // This is one byte more than a size of 16 bits can tell. It is also more than the
             // 65500 bytes of a side, which would give exit code 6; the row expects 5, so the
             // length of each data file has to be checked before the side is added up.
             rows::write("d/DISK_00/FIRST___.BIN", std::string(65536, 'x'));
         }},
    {.name = "data path leading out of the directory",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[0].data: expected a file in the directory, named by a path of names "
                            "joined with /, without .., \\ or :, found \"DISK_00/../../img.fds\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["data"] = "DISK_00/../../img.fds"; })},
    {.name = "absolute data path",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[0].data: expected a file in the directory, named by a path of names "
                            "joined with /, without .., \\ or :, found \"/etc/passwd\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["data"] = "/etc/passwd"; })},
    {.name = "data path with a backslash",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[0].data: expected a file in the directory, named by a path of names "
                            "joined with /, without .., \\ or :, found \"DISK_00\\\\FIRST.BIN\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["data"] = "DISK_00\\FIRST.BIN"; })},
    {.name = "data path with a drive",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[0].data: expected a file in the directory, named by a path of names "
                            "joined with /, without .., \\ or :, found \"C:FIRST.BIN\"\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { first_file(m)["data"] = "C:FIRST.BIN"; })},
    {.name = "file amount without a disk info block",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad +
                      ".sides[0].file_amount: expected null, as the side has no disk info block before it, found 2\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) { m["sides"][0]["info"] = nullptr; })},
    {.name = "a key twice at the top",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".form: expected each key once in its object, found it a second time\n")},
     .absent = {"o.fds"},
     .setup = edited_text("\"form\": \"fwnes\",", "\"form\": \"fwnes\", \"form\": \"headerless\",")},
    // The tree would hold both arrays of sides, a reader whose last key wins
    // only the second.
    {.name = "the sides twice",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides: expected each key once in its object, found it a second time\n")},
     .absent = {"o.fds"},
     .setup = edited_text("\n}", ",\n  \"sides\": []\n}")},
    {.name = "a key twice in a file",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].files[1].id: expected each key once in its object, found it a second time\n")},
     .absent = {"o.fds"},
     .setup = edited_text("\"number\": 1,", "\"number\": 1, \"id\": 3, \"id\": 4,")},
    {.name = "a key twice in a side's info",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad +
                      ".sides[0].info.side_number: expected each key once in its object, found it a second time\n")},
     .absent = {"o.fds"},
     .setup = edited_text("\"side_number\": 0,", "\"side_number\": 0, \"side_number\": 1,")},
    {.name = "headerless image whose first side has no disk info block",
     .args = {"pack", "d", "o.fds", "--headerless"},
     .exit_code = 5,
     .reports = {line(
         bad + ".sides[0].info: expected a disk info block, which a headerless image begins with, found null\n")},
     .absent = {"o.fds"},
     .setup = edited([](json& m) {
         json& side = m["sides"][0];
         side["info"] = nullptr;
         // An amount may not stand without a disk info block before it: left at 2, it would be a
         // fault of its own, as the row with a file amount but no info block shows. Cleared along
         // with the info, it leaves the headerless form as the thing to refuse.
         side["file_amount"] = nullptr;
         // An empty array, since the manifest's files are a list even where a side has none; null
         // would be a value of another type.
         side["files"] = json::array();
     })},
    {.name = "missing data file of the first hidden file",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(bad + ".sides[0].hidden_files[0].data: expected a file that is there, found "
                            "\"DISK_00/HIDDEN__.BIN\", which is not\n")},
     .absent = {"o.fds"},
     .setup =
         [] {
             unpacked(fixture::image(
                 {fixture::side({fixture::disk_header(), fixture::file_amount(1), fixture::file(0, "SHOWN   ", "a"),
                                 fixture::file(1, "HIDDEN  ", "b")})}));
             // With one hidden file the index in the message is 0, where the row above with two
             // hidden files expects 1.
             fs::remove("d/DISK_00/HIDDEN__.BIN");
         }},
    {.name = "headerless image of no sides",
     .args = {"pack", "d", "o.fds", "--headerless"},
     .exit_code = 5,
     .reports = {line(bad + ".sides: expected at least one side, as a headerless image has, found none\n")},
     .absent = {"o.fds"},
     .setup = [] { unpacked(fixture::image({})); }},

    // pack's output.
    {.name = "side over 65500 bytes",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 6,
     .out = "side 0: files[0] (DISK_00/FIRST___.BIN) size 3 stored as 65404, the length of its data file\n",
     .reports = {line("sidepack: side 0 is 1 bytes over the 65500 a side holds\n")},
     .absent = {"o.fds"},
     .setup =
         [] {
             unpacked(two_files());
             // Subtracted from the side are the disk info (56), the file amount (2), this file's
             // header and the byte before its data (17), and the second file's header (16) and
             // data block (6). That leaves 65403 bytes, the most that fits; the 1 added makes it
             // 65404 and the side 65501. The manifest's size of 3 is untouched, so the line about
             // the stored length is printed before the side is refused.
             rows::write("d/DISK_00/FIRST___.BIN", std::string(65500 - 56 - 2 - 17 - 16 - 6 + 1, 'x'));
         }},
    // 33956 + 8 * 61256 is 4 bits more than a side holds, which a byte less
    // mends; 61255, 4 less.
    {.name = "side just too long for a real disk is warned about",
     .args = {"pack", "d", "o.fds"},
     .out = "side 0: files[0] (DISK_00/FIRST___.BIN) size 3 stored as 61256, the length of its data file\n"
            "Packed 1 side into o.fds\n",
     .reports = {line("sidepack: warning: side 0 would not fit on a real disk: its blocks need about 524004 bits "
                      "(65501 bytes) with the lead-in and the gaps between them, "
                      "4 bits (1 byte) more than the 524000 bits (65500 bytes) of a side\n")},
     .setup = first_file_of(61256)},
    {.name = "side just short enough for a real disk",
     .args = {"pack", "d", "o.fds"},
     .out = "side 0: files[0] (DISK_00/FIRST___.BIN) size 3 stored as 61255, the length of its data file\n"
            "Packed 1 side into o.fds\n",
     .setup = first_file_of(61255)},
    // 28300 + 8 * (56 + 2 + 16 + 65001 + 16 + 6) + 976 * 5 bits, 69244.5 bytes.
    {.name = "side too long for a real disk is only warned about",
     .args = {"pack", "d", "o.fds"},
     .out = "side 0: files[0] (DISK_00/FIRST___.BIN) size 3 stored as 65000, the length of its data file\n"
            "Packed 1 side into o.fds\n",
     .reports = {line("sidepack: warning: side 0 would not fit on a real disk: its blocks need about 553956 bits "
                      "(69245 bytes) with the lead-in and the gaps between them, "
                      "29956 bits (3745 bytes) more than the 524000 bits (65500 bytes) of a side\n")},
     .setup =
         [] {
             unpacked(two_files());
             // In bytes the side still fits the image, 56 + 2 + 16 + 65001 + 16 + 6 = 65097 of
             // 65500, so pack writes it and only warns. Halves are rounded up in the warning:
             // 29956 bits are 3744.5 bytes and are given as 3745.
             rows::write("d/DISK_00/FIRST___.BIN", std::string(65000, 'x'));
         }},
    {.name = "fails without touching the image there",
     .args = {"pack", "d", "o.fds"},
     .exit_code = 5,
     .reports = {line(
         bad +
         ".sides[0].files[0].data: expected a file that is there, found \"DISK_00/FIRST___.BIN\", which is not\n")},
     .expect = {{"o.fds", "old"}},
     .absent = {"o.fds.part"},
     .setup =
         [] {
             unpacked(two_files());
             // Stands for an image from an earlier run. It must come through the failed call byte
             // for byte, and no o.fds.part may be left beside it.
             rows::write("o.fds", "old");
             // Removed only after unpacking, so the manifest still names it and pack fails on its
             // input.
             fs::remove("d/DISK_00/FIRST___.BIN");
         }},
    {.name = "output is a data file",
     .args = {"pack", "d", "d/DISK_00/FIRST___.BIN"},
     .exit_code = 2,
     .reports = {line("sidepack: d/DISK_00/FIRST___.BIN is one of the inputs (d/DISK_00/FIRST___.BIN): refusing to "
                      "write over it\n")},
     .expect = {{"d/DISK_00/FIRST___.BIN", "abc"}},
     .absent = {"d/DISK_00/FIRST___.BIN.part"},
     .setup = [] { unpacked(two_files()); }},
    {.name = "output is a side's rest",
     .args = {"pack", "d", "d/DISK_00/REST.RAW"},
     .exit_code = 2,
     .reports = {line(
         "sidepack: d/DISK_00/REST.RAW is one of the inputs (d/DISK_00/REST.RAW): refusing to write over it\n")},
     .expect = {{"d/DISK_00/REST.RAW", "rest"}},
     .setup =
         [] {
             // The amount is 0, and the four bytes after the blocks are no block themselves, so
             // unpack keeps them as DISK_00/REST.RAW. Pack reads that file back as part of the
             // side, which makes it an input that the output must not replace, though it is no
             // entry in the list of files.
             unpacked(fixture::image({fixture::side({fixture::disk_header(), fixture::file_amount(0), "rest"})}));
         }},
    {.name = "output is the manifest",
     .args = {"pack", "d", "d/disk.json"},
     .exit_code = 2,
     .reports = {line("sidepack: d/disk.json is one of the inputs (d/disk.json): refusing to write over it\n")},
     .setup = [] { unpacked(two_files()); }},
    {.name = "output is a directory",
     .args = {"pack", "d", "d"},
     .exit_code = 3,
     .reports = {{"sidepack: cannot write d", EISDIR}},
     .setup = [] { unpacked(two_files()); }},
    // A file added to the list is counted; a larger amount, as real disks
    // store, is kept.
    {.name = "file amount raised to the number of files",
     .args = {"pack", "d", "o.fds"},
     .out = "side 0: file amount 1 raised to 2, the number of its files\nPacked 1 side into o.fds\n",
     .expect = {{"o.fds", two_files()}},
     .setup = edited([](json& m) { m["sides"][0]["file_amount"] = 1; })},
    // The data file gives a file's size; one given in the manifest that
    // differs is only said.
    {.name = "a file added without a size",
     .args = {"pack", "d", "o.fds"},
     .out = "side 0: file amount 2 raised to 3, the number of its files\nPacked 1 side into o.fds\n",
     .expect = {{"o.fds", fixture::image({fixture::side(
                              {fixture::disk_header(), fixture::file_amount(3), fixture::file(0, "FIRST   ", "abc"),
                               fixture::file(1, "SECOND  ", "defgh"),
                               fixture::file({.number = 2, .id = 16, .name = "THIRD   "}, "xyz")})})}},
     .setup = added(two_files(),
                    {{"number", 2},
                     {"id", 16},
                     {"name", "THIRD"},
                     {"address", "0x6000"},
                     {"type", 0},
                     {"data", "DISK_00/THIRD.BIN"}},
                    "xyz")},
    {.name = "a size that differs from its data file's",
     .args = {"pack", "d", "o.fds"},
     .out = "side 0: files[0] (DISK_00/FIRST___.BIN) size 3 stored as 7, the length of its data file\n"
            "Packed 1 side into o.fds\n",
     .expect = {{"o.fds", fixture::image({fixture::side({fixture::disk_header(), fixture::file_amount(2),
                                                         fixture::file(0, "FIRST   ", "abcdefg"),
                                                         fixture::file(1, "SECOND  ", "defgh")})})}},
     .setup =
         [] {
             unpacked(two_files());
             // Seven bytes where the manifest says 3. The expected image is built from the seven,
             // so the data file's length has to win in the size stored as well as in the data.
             rows::write("d/DISK_00/FIRST___.BIN", "abcdefg");
         }},
    {.name = "a hidden file's size that differs from its data file's",
     .args = {"pack", "d", "o.fds"},
     .out = "side 0: hidden_files[0] (DISK_00/HIDDEN__.BIN) size 9 stored as 1, the length of its data file\n"
            "Packed 1 side into o.fds\n",
     .expect = {{"o.fds", boot_side()}},
     .setup = [] { unpacked(boot_side(), [](json& m) { m["sides"][0]["hidden_files"][0]["size"] = 9; }); }},
    // Only a file past the amount the disk stored is said to be loaded at
    // boot, one of an ID up to the boot read file code, 15.
    {.name = "a file added past the file amount that is loaded at boot",
     .args = {"pack", "d", "o.fds"},
     .out = "side 0: file amount 1 raised to 2, the number of its files\n"
            "side 0: files[1] (DISK_00/BOOT.BIN) is loaded at boot, since its ID 15 is at most the boot read file "
            "code 15\n"
            "Packed 1 side into o.fds\n",
     .expect = {{"o.fds", boot_side({fixture::file({.number = 1, .id = 15, .name = "BOOT    "}, "b")})}},
     .setup = added(boot_side(),
                    {{"number", 1},
                     {"id", 15},
                     {"name", "BOOT"},
                     {"address", "0x6000"},
                     {"size", 1},
                     {"type", 0},
                     {"data", "DISK_00/BOOT.BIN"}},
                    "b")},
    {.name = "file amount larger than the files kept",
     .args = {"pack", "d", "o.fds"},
     .out = "Packed 1 side into o.fds\n",
     .expect = {{"o.fds", fixture::image({fixture::side({fixture::disk_header(), fixture::file_amount(5),
                                                         fixture::file(0, "FIRST   ", "abc")})})}},
     .setup =
         [] {
             // The amount says 5 and only one file is there. The image expected from pack is this
             // same one, and no line about the amount is printed: an amount is raised when it is
             // too small for the files but never lowered to their number.
             unpacked(fixture::image({fixture::side(
                 {fixture::disk_header(), fixture::file_amount(5), fixture::file(0, "FIRST   ", "abc")})}));
         }},
    {.name = "a file that ends at the side's last byte is unpacked",
     .args = {"unpack", "img.fds", "d"},
     .out = "Unpacked 1 side and 1 file into d\n",
     .expect = {{"d/DISK_00/FULL____.BIN", std::string(65500 - 56 - 2 - 16 - 1, 'f')}},
     .absent = {"d/DISK_00/REST.RAW"},
     .setup = [] { rows::write("img.fds", filled_side()); }},
    {.name = "pack over an existing image",
     .args = {"pack", "d", "o.fds"},
     .out = "Packed 1 side into o.fds\n",
     .expect = {{"o.fds", two_files()}},
     .absent = {"o.fds.part"},
     .setup =
         [] {
             unpacked(two_files());
             // Written after unpacking, so the call finds an o.fds in its way. The row expects the
             // whole of two_files() in its place, which also shows that unpacking and packing
             // without an edit give back the same bytes.
             rows::write("o.fds", "old");
         }},
};

// The table is passed on whole, so a new row needs nothing beyond its entry above.
KIT_CASES(Calls, rows::core, table);

}  // namespace
