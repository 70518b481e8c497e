// rowdump and rowdump2 as whole programs: arguments, the files they start
// with, and what they leave in the listing and on the console.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "rowdump/rowdump.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

namespace {

using kit::test::bytes;
using kit::test::Case;

// Binds the commented form to a plain function the harness can run with its own streams. This form
// opens each block with "; Working file ... from ... to ...", ends a finished one with two blank
// lines, and rejects a start equal to the end.
int dump(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    return rowdump::run(rowdump::commented, args, out, err);
}
// The labelled form takes one argument more, opens its block with the label and a colon, ends a
// finished one with a single blank line, and accepts a start equal to the end.
int dump2(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    return rowdump::run(rowdump::labelled, args, out, err);
}

using kit::test::crlf;

// Expected on the console both for a run with no arguments, which exits 0, and in front of the
// complaint about a wrong count, which exits 1.
const std::string usage = "rowdump <in> <out> <org> <start> <end> <dsize> <rowsize>\n\n";
// Too few arguments are told in a report, while "Too many parameters!" follows the usage text on
// the console, so the two rows of each program check different fields.
const kit::test::Report too_few = kit::test::Report::line("Too few arguments!\n");
const std::string usage2 = "rowdump2 <in> <out> <org> <start> <end> <label> <dsize> <rowsize>\n\n";
// The equal case belongs here too: start 3 and end 3 is refused by rowdump with exit code 3.
const std::string range_message = "Either end comes before start or nothing to be read\n\n";
// No word of an empty range, since rowdump2 takes one: from 100 to 100 it writes just the label
// and a blank line, and exits 0.
const std::string range_message2 = "End comes before start\n\n";
// Has no line ending, unlike its neighbours. It is expected for 0, for -1 and for text that is no
// number, and comes after the range check but before the one on dsize: dsize 3 with rowsize 0
// gives this message.
const std::string rowsize_message = "Need at least one item per row!";
// Size 1 gives ".byte" items and size 2 ".word" items. The check comes before any file is opened,
// so a bad dsize with a missing input exits 3 and not 2.
const std::string dsize_message = "Datasize too big or too small--try 1 to 2\n\n";
// A warning only: the run goes on and exits 0. Five bytes as words become 4 and one byte becomes
// 0, and this text stands before the "Finished!" line with the reduced count.
const std::string remainder_warning =
    "Warning: Modulus of 1 on size of to be read to datasize\nSubtracting modulus from total size...\n";
// Goes with exit code 5. The rows that expect it write through a link to /dev/full, where writes
// fail with ENOSPC, and they expect no "Finished!" line.
const std::string closing_failed = "Error closing files at the very end of program!\n\n\n\n";

// The odd length serves several rows: it leaves a short last row at two items per row, a remainder
// at dsize 2, and half a word when the range asks for 6. As the values differ, a wrong offset
// shows in the listing.
const kit::test::File five{"data.bin", bytes({1, 2, 3, 4, 5})};
// A ROM image: its header holds NUL bytes, as every binary file's first
// block does.
const kit::test::File rom{"game.nes",
                          "NES\x1a" + bytes({1, 1, 0, 0}) + std::string(8, '\0') + bytes({0xA9, 0x1d, 0x80})};
// Text for 4096 bytes, and a NUL only after them.
const kit::test::File late_nul{"late.txt", std::string(4096, 'a') + std::string(1, '\0')};

// A run refused before the listing is opened: it leaves none behind.
Case refused(std::string name, std::vector<std::string> args, int exit_code, std::string out,
             std::vector<kit::test::Report> reports = {}, std::vector<kit::test::File> files = {five}) {
    // The absent entry checks that out.asm was never created, so this suits only runs that stop
    // before opening it. Rows where the out-file itself is refused, or is created and then left
    // empty, are spelled out in full. A row whose input must be missing has to pass an empty file
    // list, or it gets data.bin.
    return {.name = std::move(name),
            .args = std::move(args),
            .files = std::move(files),
            .exit_code = exit_code,
            .out = std::move(out),
            .reports = std::move(reports),
            .absent = {"out.asm"}};
}

// Gives the bytes 0 to n - 1, so each value equals its offset in the file; past 256 they would
// start again at 0. It is built byte by byte because the first one is a NUL, which would end a
// string made from a C literal.
std::string counting(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// Every byte value once, against printf's own "$%02x".
Case every_byte_value() {
    // The range is shown in hex, so 100 here stands for 256 bytes.
    std::string listing = "; Working file all.bin from 0 to 100\n";
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        char item[8];
        std::snprintf(item, sizeof item, "$%02x", b);
        // Sixteen items make a row, as the rowsize argument 10 is hex. Item 0 opens a row, item 15
        // closes it and item 16 opens the next; item 255 is the last of its row, so no row is left
        // open after the loop.
        listing += (b % 16 == 0 ? "\t.byte " : ", ") + std::string(item) + (b % 16 == 15 ? "\n" : "");
    }
    // End, rowsize and the count in the "Finished!" line are hex as well. The two extra line ends
    // are the blank lines that close a finished block.
    return {.name = "every byte value",
            .args = {"all.bin", "out.asm", "0", "0", "100", "1", "10"},
            .files = {{"all.bin", counting(256)}},
            .exit_code = 0,
            .out = "Finished! ^_^  100 bytes done!",
            .expect = {{"out.asm", crlf(listing + "\n\n")}}};
}

// Many chunks of input and of text, ending inside a ".word" item: every
// whole item before it is written, and the row it stands in is closed.
Case long_range_ending_inside_a_word() {
    // Odd on purpose: the last word has a low byte and no high byte. The range asked for is even,
    // so no remainder is dropped beforehand and the run meets the end of the input while reading.
    constexpr int size = 70001;
    std::string input;
    // The product alone would repeat every 256 bytes; adding i / 256 moves each block of 256 on by
    // one, so byte 0 is 0 and byte 256 is 1. A chunk read twice or put in the wrong place would
    // therefore change the listing.
    for (int i = 0; i < size; ++i) input.push_back(static_cast<char>(i * 37 + i / 256));
    std::string listing = "; Working file long.bin from 0 to 11172\n";
    // Stops at the last whole pair: i ends at 69998, and byte 70000, which has no partner, gives
    // no item. That makes 35000 words.
    for (int i = 0; i + 1 < size; i += 2) {
        char item[8];
        // The low byte comes first in the file. Both go through unsigned char, since a plain char
        // of 0x80 or more may be negative and would fill the upper bits with ones. The first pair,
        // 0 and 37, gives $2500.
        std::snprintf(item, sizeof item, "$%04x",
                      static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) |
                          static_cast<unsigned char>(input[static_cast<std::size_t>(i) + 1]) << 8);
        // i counts bytes, so i / 2 is the number of the word, and six of them fill a row.
        int column = i / 2 % 6;
        listing += (column == 0 ? "\t.word " : ", ") + std::string(item) + (column == 5 ? "\n" : "");
    }
    // 35000 words are 5833 full rows and two items over, so the last row is still open here. The
    // failed run is expected to end that row but not to add the blank lines of a finished block.
    if (listing.back() != '\n') listing += "\n";
    // 11172 hex is 70002: one byte past the end.
    return {.name = "long range ending inside a word",
            .args = {"long.bin", "out.asm", "0", "0", "11172", "2", "6"},
            .files = {{"long.bin", input}},
            .exit_code = 4,
            .reports = {{"File error!\n", 0}},
            .expect = {{"out.asm", crlf(listing)}}};
}

// Numbers in the arguments are hex, with or without 0x. Reading begins at start less org and stops
// before end: org 10, start 0x11 and end 014 give the second to fourth bytes. Exit codes are 1 for
// a wrong argument count, 2 for a file that can't be opened, 3 for a rejected value, 4 for a
// failed positioning or read, and 5 for a failed close.
std::vector<Case> rowdump_rows() {
    // In a report the number beside the text is the expected errno: 0 where the input merely ends,
    // EIO where reading fails. After a failed read the header and the items already read stay in
    // the listing. A start below org fails earlier, before the header, so the listing is empty or
    // keeps just its old text.
    std::vector<Case> rows = {
        {.name = "worked example bytes",
         .args = {"data.bin", "out.asm", "0", "0", "5", "1", "2"},
         .files = {five},
         .exit_code = 0,
         .out = "Finished! ^_^  5 bytes done!",
         .expect =
             {{"out.asm",
               crlf("; Working file data.bin from 0 to 5\n\t.byte $01, $02\n\t.byte $03, $04\n\t.byte $05\n\n\n")}}},
        {.name = "worked example words",
         .args = {"data.bin", "out.asm", "0", "0", "5", "2", "2"},
         .files = {five},
         .exit_code = 0,
         .out = remainder_warning + "Finished! ^_^  4 bytes done!",
         .expect = {{"out.asm", crlf("; Working file data.bin from 0 to 5\n\t.word $0201, $0403\n\n\n")}}},
        {.name = "words are little endian and unsigned",
         .args = {"w.bin", "out.asm", "0", "0", "4", "2", "10"},
         .files = {{"w.bin", bytes({0xFF, 0x80, 0x00, 0xFF})}},
         .exit_code = 0,
         .out = "Finished! ^_^  4 bytes done!",
         .expect = {{"out.asm", crlf("; Working file w.bin from 0 to 4\n\t.word $80ff, $ff00\n\n\n")}}},
        {.name = "thirty-two bytes in rows of sixteen",
         .args = {"c.bin", "out.asm", "0", "0", "20", "1", "10"},
         .files = {{"c.bin", counting(32)}},
         .exit_code = 0,
         .out = "Finished! ^_^  20 bytes done!",
         .expect =
             {{"out.asm",
               crlf("; Working file c.bin from 0 to 20\n"
                    "\t.byte $00, $01, $02, $03, $04, $05, $06, $07, $08, $09, $0a, $0b, $0c, $0d, $0e, $0f\n"
                    "\t.byte $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $1a, $1b, $1c, $1d, $1e, $1f\n\n\n")}}},
        {.name = "one item per row",
         .args = {"data.bin", "out.asm", "0", "1", "4", "1", "1"},
         .files = {five},
         .exit_code = 0,
         .out = "Finished! ^_^  3 bytes done!",
         .expect = {{"out.asm",
                     crlf("; Working file data.bin from 1 to 4\n\t.byte $02\n\t.byte $03\n\t.byte $04\n\n\n")}}},
        {.name = "rowsize beyond the count makes one row",
         .args = {"data.bin", "out.asm", "0", "0", "5", "1", "7FFFFFFF"},
         .files = {five},
         .exit_code = 0,
         .out = "Finished! ^_^  5 bytes done!",
         .expect = {{"out.asm", crlf("; Working file data.bin from 0 to 5\n\t.byte $01, $02, $03, $04, $05\n\n\n")}}},
        {.name = "exact multiple of rowsize has no empty row",
         .args = {"data.bin", "out.asm", "0", "0", "4", "1", "2"},
         .files = {five},
         .exit_code = 0,
         .out = "Finished! ^_^  4 bytes done!",
         .expect = {{"out.asm",
                     crlf("; Working file data.bin from 0 to 4\n\t.byte $01, $02\n\t.byte $03, $04\n\n\n")}}},
        {.name = "one byte as words writes no row",
         .args = {"data.bin", "out.asm", "0", "0", "1", "2", "10"},
         .files = {five},
         .exit_code = 0,
         .out = remainder_warning + "Finished! ^_^  0 bytes done!",
         .expect = {{"out.asm", crlf("; Working file data.bin from 0 to 1\n\n\n")}}},
        {.name = "header shows in as typed and the range as read",
         .args = {"sub/data.bin", "out.asm", "10", "0x11", "014", "1", "10"},
         .files = {{"sub/data.bin", bytes({1, 2, 3, 4, 5})}},
         .exit_code = 0,
         .out = "Finished! ^_^  3 bytes done!",
         .expect = {{"out.asm", crlf("; Working file sub/data.bin from 11 to 14\n\t.byte $02, $03, $04\n\n\n")}}},
        {.name = "header keeps the end when a remainder is dropped",
         .args = {"data.bin", "out.asm", "8000", "8000", "8003", "2", "10"},
         .files = {five},
         .exit_code = 0,
         .out = remainder_warning + "Finished! ^_^  2 bytes done!",
         .expect = {{"out.asm", crlf("; Working file data.bin from 8000 to 8003\n\t.word $0201\n\n\n")}}},
        {.name = "appends after what the listing holds",
         .args = {"data.bin", "out.asm", "0", "3", "5", "1", "10"},
         .files = {five, {"out.asm", "old\r\nlines\n"}},
         .exit_code = 0,
         .out = "Finished! ^_^  2 bytes done!",
         .expect = {{"out.asm",
                     "old\r\nlines\n" + crlf("; Working file data.bin from 3 to 5\n\t.byte $04, $05\n\n\n")}}},
        every_byte_value(),

        {.name = "no arguments", .exit_code = 0, .out = usage},
        refused("too few arguments", {"data.bin", "out.asm", "0", "0", "5", "1"}, 1, usage, {too_few}),
        refused("too many arguments", {"data.bin", "out.asm", "0", "0", "5", "1", "2", "3"}, 1,
                usage + "Too many parameters!\n"),
        refused("start equal to end", {"data.bin", "out.asm", "0", "3", "3", "1", "2"}, 3, range_message),
        refused("end before start", {"data.bin", "out.asm", "0", "3", "2", "1", "2"}, 3, range_message),
        refused("range rejected before rowsize and dsize", {"data.bin", "out.asm", "0", "3", "2", "0", "0"}, 3,
                range_message),
        refused("rowsize 0", {"data.bin", "out.asm", "0", "0", "5", "1", "0"}, 3, rowsize_message),
        refused("rowsize without a number", {"data.bin", "out.asm", "0", "0", "5", "1", "x"}, 3, rowsize_message),
        refused("rowsize negative", {"data.bin", "out.asm", "0", "0", "5", "1", "-1"}, 3, rowsize_message),
        refused("rowsize rejected before dsize", {"data.bin", "out.asm", "0", "0", "5", "3", "0"}, 3, rowsize_message),
        refused("dsize 0", {"data.bin", "out.asm", "0", "0", "5", "0", "2"}, 3, dsize_message),
        refused("dsize 3", {"data.bin", "out.asm", "0", "0", "5", "3", "2"}, 3, dsize_message),
        refused("dsize without a number", {"data.bin", "out.asm", "0", "0", "5", "zz", "2"}, 3, dsize_message),
        refused("dsize rejected before the files are opened", {"missing.bin", "out.asm", "0", "0", "5", "3", "2"}, 3,
                dsize_message, {}, {}),

        refused("in missing", {"missing.bin", "out.asm", "0", "0", "5", "1", "2"}, 2, "",
                {{"Could not open file IN!\n\n", ENOENT}}, {}),
        refused("in is a directory", {"sub", "out.asm", "0", "0", "5", "1", "2"}, 2, "",
                {{"Could not open file IN!\n\n", EISDIR}}, {{"sub/x", "x"}}),
        {.name = "out in a missing directory",
         .args = {"data.bin", "no/out.asm", "0", "0", "5", "1", "2"},
         .files = {five},
         .exit_code = 2,
         .reports = {{"Could not open file OUT!\n\n", ENOENT}},
         .absent = {"no"}},
        {.name = "out is a directory",
         .args = {"data.bin", "sub", "0", "0", "5", "1", "2"},
         .files = {five, {"sub/x", "x"}},
         .exit_code = 2,
         .reports = {{"Could not open file OUT!\n\n", EISDIR}},
         .expect = {{"sub/x", "x"}}},
        {.name = "out is in, by another name",
         .args = {"data.bin", "./data.bin", "0", "0", "5", "1", "2"},
         .files = {five},
         .exit_code = 2,
         .reports = {{"Could not open file OUT!\n\n", EINVAL}},
         .expect = {five}},
        {.name = "out is a binary file",
         .args = {"data.bin", "game.nes", "0", "0", "5", "1", "2"},
         .files = {five, rom},
         .exit_code = 2,
         .reports = {{"Could not open file OUT!\n\n", EINVAL}},
         .expect = {five, rom}},
        {.name = "out with a NUL only after its first 4096 bytes is text",
         .args = {"data.bin", "late.txt", "0", "0", "2", "1", "2"},
         .files = {five, late_nul},
         .exit_code = 0,
         .out = "Finished! ^_^  2 bytes done!",
         .expect = {{"late.txt",
                     late_nul.bytes + crlf("; Working file data.bin from 0 to 2\n\t.byte $01, $02\n\n\n")}}},
        {.name = "an empty out is written",
         .args = {"data.bin", "out.asm", "0", "0", "2", "1", "2"},
         .files = {five, {"out.asm", ""}},
         .exit_code = 0,
         .out = "Finished! ^_^  2 bytes done!",
         .expect = {{"out.asm", crlf("; Working file data.bin from 0 to 2\n\t.byte $01, $02\n\n\n")}}},
        {.name = "out as a device is not examined",
         .args = {"data.bin", kit::test::platform::choose<std::string>("/dev/null", "NUL"), "0", "0", "2", "1", "2"},
         .files = {five},
         .exit_code = 0,
         .out = "Finished! ^_^  2 bytes done!"},
        {.name = "start below org leaves the listing created but empty",
         .args = {"data.bin", "out.asm", "1", "0", "5", "1", "2"},
         .files = {five},
         .exit_code = 4,
         .reports = {{"File error!\n", EINVAL}},
         .expect = {{"out.asm", ""}}},
        {.name = "start below org leaves an existing listing as it was",
         .args = {"data.bin", "out.asm", "1", "0", "5", "1", "2"},
         .files = {five, {"out.asm", "old\r\n"}},
         .exit_code = 4,
         .reports = {{"File error!\n", EINVAL}},
         .expect = {{"out.asm", "old\r\n"}}},
        {.name = "range past the end of the input",
         .args = {"data.bin", "out.asm", "0", "3", "8", "1", "10"},
         .files = {five},
         .exit_code = 4,
         .reports = {{"File error!\n", 0}},
         .expect = {{"out.asm", crlf("; Working file data.bin from 3 to 8\n\t.byte $04, $05\n")}}},
        {.name = "range past the end ending a row",
         .args = {"data.bin", "out.asm", "0", "3", "8", "1", "2"},
         .files = {five},
         .exit_code = 4,
         .reports = {{"File error!\n", 0}},
         .expect = {{"out.asm", crlf("; Working file data.bin from 3 to 8\n\t.byte $04, $05\n")}}},
        {.name = "input ends inside a word",
         .args = {"data.bin", "out.asm", "0", "0", "6", "2", "10"},
         .files = {five},
         .exit_code = 4,
         .reports = {{"File error!\n", 0}},
         .expect = {{"out.asm", crlf("; Working file data.bin from 0 to 6\n\t.word $0201, $0403\n")}}},
        {.name = "start beyond the end of the input",
         .args = {"data.bin", "out.asm", "0", "100", "101", "1", "10"},
         .files = {five},
         .exit_code = 4,
         .reports = {{"File error!\n", 0}},
         .expect = {{"out.asm", crlf("; Working file data.bin from 100 to 101\n")}}},
        long_range_ending_inside_a_word(),
        {.name = "read error",
         .args = {"/proc/self/mem", "out.asm", "0", "0", "10", "1", "10"},
         .exit_code = 4,
         .reports = {{"File error!\n", EIO}},
         .expect = {{"out.asm", crlf("; Working file /proc/self/mem from 0 to 10\n")}}},
        {.name = "full disk fails the close",
         .args = {"data.bin", "full.asm", "0", "0", "5", "1", "2"},
         .files = {five},
         .exit_code = 5,
         .reports = {{closing_failed, ENOSPC}},
         .setup = [] { std::filesystem::create_symlink("/dev/full", "full.asm"); }},

        // 32-bit arithmetic would wrap these: the offset to -16 (a failed
        // positioning, before the header) and the length to -1 (a rejected
        // range).
        {.name = "offset beyond 32 bits is positioned, not wrapped",
         .args = {"data.bin", "out.asm", "80000000", "7FFFFFF0", "7FFFFFF5", "1", "10"},
         .files = {five},
         .exit_code = 4,
         .reports = {{"File error!\n", 0}},
         .expect = {{"out.asm", crlf("; Working file data.bin from 7FFFFFF0 to 7FFFFFF5\n")}}},
        {.name = "length beyond 32 bits is accepted",
         .args = {"data.bin", "out.asm", "80000000", "80000000", "7FFFFFFF", "1", "10"},
         .files = {five},
         .exit_code = 4,
         .reports = {{"File error!\n", 0}},
         .expect = {{"out.asm",
                     crlf("; Working file data.bin from 80000000 to 7FFFFFFF\n\t.byte $01, $02, $03, $04, $05\n")}}},
    };
    // The two rows on 32 bits hold because 80000000 is taken as the negative number -2147483648.
    // Start 7FFFFFF0 less that org is 4294967280, far past five bytes but a valid position, so the
    // header is written and then the input ends. Taken as unsigned, the start would lie below org
    // and the header would be missing.
    return rows;
}

// The label is the sixth argument and pushes dsize and rowsize to seventh and eighth; two refused
// rows pin this down by spoiling one of them at a time. In the row with the ROM as listing, the
// NUL bytes in its 16-byte header get it refused, and both files must come back unchanged.
std::vector<Case> rowdump2_rows() {
    return {
        {.name = "worked example bytes",
         .args = {"data.bin", "out.asm", "0", "0", "5", "tbl", "1", "2"},
         .files = {five},
         .exit_code = 0,
         .out = "Finished! ^_^  5 bytes done!",
         .expect = {{"out.asm", crlf("tbl:\n\t.byte $01, $02\n\t.byte $03, $04\n\t.byte $05\n\n")}}},
        {.name = "worked example words",
         .args = {"data.bin", "out.asm", "0", "0", "5", "tbl", "2", "2"},
         .files = {five},
         .exit_code = 0,
         .out = remainder_warning + "Finished! ^_^  4 bytes done!",
         .expect = {{"out.asm", crlf("tbl:\n\t.word $0201, $0403\n\n")}}},
        {.name = "label exactly as typed",
         .args = {"data.bin", "out.asm", "8000", "8004", "8005", "Two words.x", "1", "1"},
         .files = {five},
         .exit_code = 0,
         .out = "Finished! ^_^  1 bytes done!",
         .expect = {{"out.asm", crlf("Two words.x:\n\t.byte $05\n\n")}}},
        {.name = "start equal to end dumps nothing, even past the input",
         .args = {"data.bin", "out.asm", "0", "100", "100", "tbl", "1", "2"},
         .files = {five},
         .exit_code = 0,
         .out = "Finished! ^_^  0 bytes done!",
         .expect = {{"out.asm", crlf("tbl:\n\n")}}},
        {.name = "two runs stack their blocks",
         .args = {"data.bin", "out.asm", "0", "2", "4", "second", "1", "10"},
         .files = {five, {"out.asm", crlf("first:\n\t.byte $01, $02\n\n")}},
         .exit_code = 0,
         .out = "Finished! ^_^  2 bytes done!",
         .expect = {{"out.asm", crlf("first:\n\t.byte $01, $02\n\nsecond:\n\t.byte $03, $04\n\n")}}},

        refused("too few arguments", {"data.bin", "out.asm", "0", "0", "5", "1", "2"}, 1, usage2, {too_few}),
        refused("too many arguments", {"data.bin", "out.asm", "0", "0", "5", "tbl", "1", "2", "3"}, 1,
                usage2 + "Too many parameters!\n"),
        refused("end before start", {"data.bin", "out.asm", "0", "3", "2", "tbl", "1", "2"}, 3, range_message2),
        // In 32 bits this length would wrap to 1.
        refused("end before start by more than 32 bits hold",
                {"data.bin", "out.asm", "0", "7FFFFFFF", "80000000", "tbl", "1", "2"}, 3, range_message2),
        refused("rowsize is the eighth argument", {"data.bin", "out.asm", "0", "0", "5", "tbl", "1", "0"}, 3,
                rowsize_message),
        refused("dsize is the seventh argument", {"data.bin", "out.asm", "0", "0", "5", "tbl", "3", "1"}, 3,
                dsize_message),
        refused("in missing", {"missing.bin", "out.asm", "0", "0", "5", "tbl", "1", "2"}, 2, "",
                {{"Could not open file IN!\n\n", ENOENT}}, {}),
        {.name = "range past the end of the input",
         .args = {"data.bin", "out.asm", "0", "4", "6", "tbl", "1", "10"},
         .files = {five},
         .exit_code = 4,
         .reports = {{"File error!\n", 0}},
         .expect = {{"out.asm", crlf("tbl:\n\t.byte $05\n")}}},
        // The listing and the ROM swapped: the ROM is refused as the listing.
        {.name = "ROM named as the listing is left unchanged",
         .args = {"tables.asm", "game.nes", "7FF0", "8000", "8008", "Palette", "1", "8"},
         .files = {{"tables.asm", "old\r\n"}, rom},
         .exit_code = 2,
         .reports = {{"Could not open file OUT!\n\n", EINVAL}},
         .expect = {{"tables.asm", "old\r\n"}, rom}},
        {.name = "a text listing is appended to",
         .args = {"data.bin", "tables.asm", "0", "0", "2", "tbl", "1", "8"},
         .files = {five, {"tables.asm", "old\r\n"}},
         .exit_code = 0,
         .out = "Finished! ^_^  2 bytes done!",
         .expect = {{"tables.asm", "old\r\n" + crlf("tbl:\n\t.byte $01, $02\n\n")}}},
        {.name = "full disk fails the close",
         .args = {"data.bin", "full.asm", "0", "0", "5", "tbl", "1", "2"},
         .files = {five},
         .exit_code = 5,
         .reports = {{closing_failed, ENOSPC}},
         .setup = [] { std::filesystem::create_symlink("/dev/full", "full.asm"); }},
    };
}

// Each table has to go with its own program: a complete rowdump2 row has eight arguments, which
// dump would answer with "Too many parameters!". The rows read the constant strings defined above,
// which are set up in order of definition, so those must stay ahead of this line.
KIT_CASES(Rowdump, dump, rowdump_rows());
KIT_CASES(Rowdump2, dump2, rowdump2_rows());

// The shell's "command -v" succeeds only if it finds the name, and its output is thrown away. The
// command needs a POSIX shell, so the caller tests for Windows first.
bool have_assembler() { return std::system("command -v acme > /dev/null 2>&1") == 0; }

// A span script whose spans run past the end of the input: each dump fails,
// and the next one still starts on a line of its own, so the listing
// assembles, with the bytes that were there.
TEST(SpanScript, ListingOfFailedDumpsStillAssembles) {
    // One directory for the whole test, because the second dump must append to the listing the
    // first one left, and the assembler then reads that listing.
    kit::test::ScratchDir dir;
    // The file is 0x22 bytes long. With org 7FF0 the address 8010 falls on offset 0x20, the first
    // of the two bytes that aren't zero.
    dir.write("game.rom", std::string(0x20, '\0') + bytes({0x1d, 0x80}));
    // Span A asks for 0x30 bytes and finds two. Span B starts at offset 0x50, past the end of the
    // file, so it can write its label and no row.
    const std::vector<std::vector<std::string>> spans = {
        {"game.rom", "t.asm", "7FF0", "8010", "8040", "A", "1", "8"},
        {"game.rom", "t.asm", "7FF0", "8040", "8060", "B", "1", "8"},
    };
    for (const auto& span : spans) {
        kit::test::Outcome o = kit::test::run_in(dir, dump2, span);
        // Failure is the expected result here, and EXPECT lets the second span run even if the
        // first one ends differently.
        EXPECT_EQ(o.exit_code, 4);
        // An empty string means that the reports match. The errno of 0 tells an input that ended
        // from one that could not be read.
        EXPECT_EQ(kit::test::reports_mismatch(o.err, {{"File error!\n", 0}}), "");
    }
    const std::string listing = dir.read("t.asm");
    // The row of A holds two of its eight items and is still ended; otherwise "B:" would land on
    // the ".byte" line. No blank line follows either block, as neither dump finished. ASSERT stops
    // here, since assembling a wrong listing would tell nothing more.
    ASSERT_EQ(listing, crlf("A:\n\t.byte $1d, $80\nB:\n"));

    // Placed after the comparison, so the listing's text is checked even where no assembler is
    // found. The Windows test comes first and keeps the shell command from running there.
    if (kit::test::platform::windows || !have_assembler())
        GTEST_SKIP() << "acme (Debian package acme) is not installed";
    // The listing sets no address of its own, and acme needs one before the first byte. 8010 is
    // where span A starts, so its label gets the address it was dumped from.
    dir.write("acme.asm", "* = $8010\r\n" + listing);
    // The shell starts in the test's own working directory, hence the cd. The option fullstop
    // makes acme accept directives written with a dot, such as ".byte", and the plain format
    // leaves out a load address, so the output holds nothing but the assembled bytes. Both output
    // streams go to the log.
    const std::string assemble =
        "cd '" + dir.path() + "' && acme --cpu 6502 --fullstop -f plain -o back.bin acme.asm > acme.log 2>&1";
    // Without success there may be no back.bin to read, so the test stops and shows what acme
    // wrote.
    ASSERT_EQ(std::system(assemble.c_str()), 0) << dir.read("acme.log");
    // The round trip gives back the two bytes that were in the input; label B stands at the end
    // and adds none.
    EXPECT_EQ(dir.read("back.bin"), bytes({0x1d, 0x80}));
}

}  // namespace
