// rowdump and rowdump2 as whole programs: arguments, the files they start
// with, and what they leave in the listing and on the console.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "rowdump.h"

namespace {

using kit::test::bytes;
using kit::test::Case;

int dump(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    return rowdump::run(rowdump::commented, args, out, err);
}
int dump2(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    return rowdump::run(rowdump::labelled, args, out, err);
}

using kit::test::crlf;

const std::string usage = "rowdump <in> <out> <org> <start> <end> <dsize> <rowsize>\n\n";
const std::string usage2 = "rowdump2 <in> <out> <org> <start> <end> <label> <dsize> <rowsize>\n\n";
const std::string range_message = "Either end comes before start or nothing to be read\n\n";
const std::string range_message2 = "End comes before start\n\n";
const std::string rowsize_message = "Need at least one item per row!";
const std::string dsize_message = "Datasize too big or too small--try 1 to 2\n\n";
const std::string remainder_warning =
    "Warning: Modulus of 1 on size of to be read to datasize\nSubtracting modulus from total size...\n";
const std::string closing_failed = "Error closing files at the very end of program!\n\n\n\n";

const kit::test::File five{"data.bin", bytes({1, 2, 3, 4, 5})};

std::string counting(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
    return s;
}

// Every byte value once, against printf's own "$%02x".
Case every_byte_value() {
    std::string listing = "; Working file all.bin from 0 to 100\n";
    for (int b = 0; b < 256; ++b) {
        char item[8];
        std::snprintf(item, sizeof item, "$%02x", b);
        listing += (b % 16 == 0 ? "\t.byte " : ", ") + std::string(item) + (b % 16 == 15 ? "\n" : "");
    }
    return {"every byte value",
            {"all.bin", "out.asm", "0", "0", "100", "1", "10"},
            {{"all.bin", counting(256)}},
            0,
            "Finished! ^_^  100 bytes done!",
            {},
            {{"out.asm", crlf(listing + "\n\n")}}};
}

// Many chunks of input and of text, ending inside a ".word" item: every
// whole item before it is written, with the ", " after the last one.
Case long_range_ending_inside_a_word() {
    constexpr int size = 70001;
    std::string input;
    for (int i = 0; i < size; ++i) input.push_back(static_cast<char>(i * 37 + i / 256));
    std::string listing = "; Working file long.bin from 0 to 11172\n";
    for (int i = 0; i + 1 < size; i += 2) {
        char item[8];
        std::snprintf(item, sizeof item, "$%04x",
                      static_cast<unsigned char>(input[static_cast<std::size_t>(i)]) |
                          static_cast<unsigned char>(input[static_cast<std::size_t>(i) + 1]) << 8);
        int column = i / 2 % 6;
        listing += (column == 0 ? "\t.word " : "") + std::string(item) + (column == 5 ? "\n" : ", ");
    }
    // 11172 hex is 70002: one byte past the end.
    return {"long range ending inside a word",
            {"long.bin", "out.asm", "0", "0", "11172", "2", "6"},
            {{"long.bin", input}},
            4,
            "",
            {"File error!\n"},
            {{"out.asm", crlf(listing)}}};
}

std::vector<Case> rowdump_rows() {
    std::vector<Case> rows = {
        {"worked example bytes",
         {"data.bin", "out.asm", "0", "0", "5", "1", "2"},
         {five},
         0,
         "Finished! ^_^  5 bytes done!",
         {},
         {{"out.asm", crlf("; Working file data.bin from 0 to 5\n\t.byte $01, $02\n\t.byte $03, $04\n\t.byte $05\n\n\n")}}},
        {"worked example words",
         {"data.bin", "out.asm", "0", "0", "5", "2", "2"},
         {five},
         0,
         remainder_warning + "Finished! ^_^  4 bytes done!",
         {},
         {{"out.asm", crlf("; Working file data.bin from 0 to 5\n\t.word $0201, $0403\n\n\n")}}},
        {"words are little endian and unsigned",
         {"w.bin", "out.asm", "0", "0", "4", "2", "10"},
         {{"w.bin", bytes({0xFF, 0x80, 0x00, 0xFF})}},
         0,
         "Finished! ^_^  4 bytes done!",
         {},
         {{"out.asm", crlf("; Working file w.bin from 0 to 4\n\t.word $80ff, $ff00\n\n\n")}}},
        {"thirty-two bytes in rows of sixteen",
         {"c.bin", "out.asm", "0", "0", "20", "1", "10"},
         {{"c.bin", counting(32)}},
         0,
         "Finished! ^_^  20 bytes done!",
         {},
         {{"out.asm",
           crlf("; Working file c.bin from 0 to 20\n"
                "\t.byte $00, $01, $02, $03, $04, $05, $06, $07, $08, $09, $0a, $0b, $0c, $0d, $0e, $0f\n"
                "\t.byte $10, $11, $12, $13, $14, $15, $16, $17, $18, $19, $1a, $1b, $1c, $1d, $1e, $1f\n\n\n")}}},
        {"one item per row",
         {"data.bin", "out.asm", "0", "1", "4", "1", "1"},
         {five},
         0,
         "Finished! ^_^  3 bytes done!",
         {},
         {{"out.asm", crlf("; Working file data.bin from 1 to 4\n\t.byte $02\n\t.byte $03\n\t.byte $04\n\n\n")}}},
        {"rowsize beyond the count makes one row",
         {"data.bin", "out.asm", "0", "0", "5", "1", "7FFFFFFF"},
         {five},
         0,
         "Finished! ^_^  5 bytes done!",
         {},
         {{"out.asm", crlf("; Working file data.bin from 0 to 5\n\t.byte $01, $02, $03, $04, $05\n\n\n")}}},
        {"exact multiple of rowsize has no empty row",
         {"data.bin", "out.asm", "0", "0", "4", "1", "2"},
         {five},
         0,
         "Finished! ^_^  4 bytes done!",
         {},
         {{"out.asm", crlf("; Working file data.bin from 0 to 4\n\t.byte $01, $02\n\t.byte $03, $04\n\n\n")}}},
        {"one byte as words writes no row",
         {"data.bin", "out.asm", "0", "0", "1", "2", "10"},
         {five},
         0,
         remainder_warning + "Finished! ^_^  0 bytes done!",
         {},
         {{"out.asm", crlf("; Working file data.bin from 0 to 1\n\n\n")}}},
        {"header shows in as typed and the range as read",
         {"sub/data.bin", "out.asm", "10", "0x11", "014", "1", "10"},
         {{"sub/data.bin", bytes({1, 2, 3, 4, 5})}},
         0,
         "Finished! ^_^  3 bytes done!",
         {},
         {{"out.asm", crlf("; Working file sub/data.bin from 11 to 14\n\t.byte $02, $03, $04\n\n\n")}}},
        {"header keeps the end when a remainder is dropped",
         {"data.bin", "out.asm", "8000", "8000", "8003", "2", "10"},
         {five},
         0,
         remainder_warning + "Finished! ^_^  2 bytes done!",
         {},
         {{"out.asm", crlf("; Working file data.bin from 8000 to 8003\n\t.word $0201\n\n\n")}}},
        {"appends after what the listing holds",
         {"data.bin", "out.asm", "0", "3", "5", "1", "10"},
         {five, {"out.asm", "old\r\nlines\n"}},
         0,
         "Finished! ^_^  2 bytes done!",
         {},
         {{"out.asm", "old\r\nlines\n" + crlf("; Working file data.bin from 3 to 5\n\t.byte $04, $05\n\n\n")}}},
        every_byte_value(),

        {"no arguments", {}, {}, 0, usage, {}},
        {"too few arguments", {"data.bin", "out.asm", "0", "0", "5", "1"}, {five}, 0, usage, {}, {}, {"out.asm"}},
        {"too many arguments",
         {"data.bin", "out.asm", "0", "0", "5", "1", "2", "3"},
         {five},
         1,
         usage + "Too many parameters!\n",
         {},
         {},
         {"out.asm"}},
        {"start equal to end", {"data.bin", "out.asm", "0", "3", "3", "1", "2"}, {five}, 3, range_message, {}, {}, {"out.asm"}},
        {"end before start", {"data.bin", "out.asm", "0", "3", "2", "1", "2"}, {five}, 3, range_message, {}, {}, {"out.asm"}},
        {"range rejected before rowsize and dsize",
         {"data.bin", "out.asm", "0", "3", "2", "0", "0"},
         {five},
         3,
         range_message,
         {},
         {},
         {"out.asm"}},
        {"rowsize 0", {"data.bin", "out.asm", "0", "0", "5", "1", "0"}, {five}, 3, rowsize_message, {}, {}, {"out.asm"}},
        {"rowsize without a number", {"data.bin", "out.asm", "0", "0", "5", "1", "x"}, {five}, 3, rowsize_message, {}, {}, {"out.asm"}},
        {"rowsize negative", {"data.bin", "out.asm", "0", "0", "5", "1", "-1"}, {five}, 3, rowsize_message, {}, {}, {"out.asm"}},
        {"rowsize rejected before dsize",
         {"data.bin", "out.asm", "0", "0", "5", "3", "0"},
         {five},
         3,
         rowsize_message,
         {},
         {},
         {"out.asm"}},
        {"dsize 0", {"data.bin", "out.asm", "0", "0", "5", "0", "2"}, {five}, 3, dsize_message, {}, {}, {"out.asm"}},
        {"dsize 3", {"data.bin", "out.asm", "0", "0", "5", "3", "2"}, {five}, 3, dsize_message, {}, {}, {"out.asm"}},
        {"dsize without a number", {"data.bin", "out.asm", "0", "0", "5", "zz", "2"}, {five}, 3, dsize_message, {}, {}, {"out.asm"}},
        {"dsize rejected before the files are opened",
         {"missing.bin", "out.asm", "0", "0", "5", "3", "2"},
         {},
         3,
         dsize_message,
         {},
         {},
         {"out.asm"}},

        {"in missing", {"missing.bin", "out.asm", "0", "0", "5", "1", "2"}, {}, 2, "", {"Could not open file IN!\n\n"}, {}, {"out.asm"}},
        {"in is a directory",
         {"sub", "out.asm", "0", "0", "5", "1", "2"},
         {{"sub/x", "x"}},
         2,
         "",
         {"Could not open file IN!\n\n"},
         {},
         {"out.asm"}},
        {"out in a missing directory",
         {"data.bin", "no/out.asm", "0", "0", "5", "1", "2"},
         {five},
         2,
         "",
         {"Could not open file OUT!\n\n"},
         {},
         {"no"}},
        {"out is a directory",
         {"data.bin", "sub", "0", "0", "5", "1", "2"},
         {five, {"sub/x", "x"}},
         2,
         "",
         {"Could not open file OUT!\n\n"},
         {{"sub/x", "x"}}},
        {"out is in, by another name",
         {"data.bin", "./data.bin", "0", "0", "5", "1", "2"},
         {five},
         2,
         "",
         {"Could not open file OUT!\n\n"},
         {five}},
        {"start below org leaves the listing created but empty",
         {"data.bin", "out.asm", "1", "0", "5", "1", "2"},
         {five},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", ""}}},
        {"start below org leaves an existing listing as it was",
         {"data.bin", "out.asm", "1", "0", "5", "1", "2"},
         {five, {"out.asm", "old\r\n"}},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", "old\r\n"}}},
        {"range past the end of the input",
         {"data.bin", "out.asm", "0", "3", "8", "1", "10"},
         {five},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", crlf("; Working file data.bin from 3 to 8\n\t.byte $04, $05, ")}}},
        {"range past the end ending a row",
         {"data.bin", "out.asm", "0", "3", "8", "1", "2"},
         {five},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", crlf("; Working file data.bin from 3 to 8\n\t.byte $04, $05\n")}}},
        {"input ends inside a word",
         {"data.bin", "out.asm", "0", "0", "6", "2", "10"},
         {five},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", crlf("; Working file data.bin from 0 to 6\n\t.word $0201, $0403, ")}}},
        {"start beyond the end of the input",
         {"data.bin", "out.asm", "0", "100", "101", "1", "10"},
         {five},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", crlf("; Working file data.bin from 100 to 101\n")}}},
        long_range_ending_inside_a_word(),
        {"read error",
         {"/proc/self/mem", "out.asm", "0", "0", "10", "1", "10"},
         {},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", crlf("; Working file /proc/self/mem from 0 to 10\n")}}},
        {"full disk fails the close",
         {"data.bin", "full.asm", "0", "0", "5", "1", "2"},
         {five},
         5,
         "",
         {closing_failed},
         {},
         {},
         [] { std::filesystem::create_symlink("/dev/full", "full.asm"); }},

        // 32-bit arithmetic would wrap these: the offset to -16 (a failed
        // positioning, before the header) and the length to -1 (a rejected
        // range).
        {"offset beyond 32 bits is positioned, not wrapped",
         {"data.bin", "out.asm", "80000000", "7FFFFFF0", "7FFFFFF5", "1", "10"},
         {five},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", crlf("; Working file data.bin from 7FFFFFF0 to 7FFFFFF5\n")}}},
        {"length beyond 32 bits is accepted",
         {"data.bin", "out.asm", "80000000", "80000000", "7FFFFFFF", "1", "10"},
         {five},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", crlf("; Working file data.bin from 80000000 to 7FFFFFFF\n\t.byte $01, $02, $03, $04, $05, ")}}},
    };
    return rows;
}

std::vector<Case> rowdump2_rows() {
    return {
        {"worked example bytes",
         {"data.bin", "out.asm", "0", "0", "5", "tbl", "1", "2"},
         {five},
         0,
         "Finished! ^_^  5 bytes done!",
         {},
         {{"out.asm", crlf("tbl:\n\t.byte $01, $02\n\t.byte $03, $04\n\t.byte $05\n\n")}}},
        {"worked example words",
         {"data.bin", "out.asm", "0", "0", "5", "tbl", "2", "2"},
         {five},
         0,
         remainder_warning + "Finished! ^_^  4 bytes done!",
         {},
         {{"out.asm", crlf("tbl:\n\t.word $0201, $0403\n\n")}}},
        {"label exactly as typed",
         {"data.bin", "out.asm", "8000", "8004", "8005", "Two words.x", "1", "1"},
         {five},
         0,
         "Finished! ^_^  1 bytes done!",
         {},
         {{"out.asm", crlf("Two words.x:\n\t.byte $05\n\n")}}},
        {"start equal to end dumps nothing, even past the input",
         {"data.bin", "out.asm", "0", "100", "100", "tbl", "1", "2"},
         {five},
         0,
         "Finished! ^_^  0 bytes done!",
         {},
         {{"out.asm", crlf("tbl:\n\n")}}},
        {"two runs stack their blocks",
         {"data.bin", "out.asm", "0", "2", "4", "second", "1", "10"},
         {five, {"out.asm", crlf("first:\n\t.byte $01, $02\n\n")}},
         0,
         "Finished! ^_^  2 bytes done!",
         {},
         {{"out.asm", crlf("first:\n\t.byte $01, $02\n\nsecond:\n\t.byte $03, $04\n\n")}}},

        {"too few arguments", {"data.bin", "out.asm", "0", "0", "5", "1", "2"}, {five}, 0, usage2, {}, {}, {"out.asm"}},
        {"too many arguments",
         {"data.bin", "out.asm", "0", "0", "5", "tbl", "1", "2", "3"},
         {five},
         1,
         usage2 + "Too many parameters!\n",
         {},
         {},
         {"out.asm"}},
        {"end before start", {"data.bin", "out.asm", "0", "3", "2", "tbl", "1", "2"}, {five}, 3, range_message2, {}, {}, {"out.asm"}},
        // In 32 bits this length would wrap to 1.
        {"end before start by more than 32 bits hold",
         {"data.bin", "out.asm", "0", "7FFFFFFF", "80000000", "tbl", "1", "2"},
         {five},
         3,
         range_message2,
         {},
         {},
         {"out.asm"}},
        {"rowsize is the eighth argument",
         {"data.bin", "out.asm", "0", "0", "5", "tbl", "1", "0"},
         {five},
         3,
         rowsize_message,
         {},
         {},
         {"out.asm"}},
        {"dsize is the seventh argument",
         {"data.bin", "out.asm", "0", "0", "5", "tbl", "3", "1"},
         {five},
         3,
         dsize_message,
         {},
         {},
         {"out.asm"}},
        {"in missing", {"missing.bin", "out.asm", "0", "0", "5", "tbl", "1", "2"}, {}, 2, "", {"Could not open file IN!\n\n"}, {}, {"out.asm"}},
        {"range past the end of the input",
         {"data.bin", "out.asm", "0", "4", "6", "tbl", "1", "10"},
         {five},
         4,
         "",
         {"File error!\n"},
         {{"out.asm", crlf("tbl:\n\t.byte $05, ")}}},
        {"full disk fails the close",
         {"data.bin", "full.asm", "0", "0", "5", "tbl", "1", "2"},
         {five},
         5,
         "",
         {closing_failed},
         {},
         {},
         [] { std::filesystem::create_symlink("/dev/full", "full.asm"); }},
    };
}

KIT_CASES(Rowdump, dump, rowdump_rows());
KIT_CASES(Rowdump2, dump2, rowdump2_rows());

}  // namespace
