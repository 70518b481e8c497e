// dump: strings by pointers (plain, split, strided, shared, into the middle
// of another) and by range and fixed length; every refusal; and every dump
// inserted again unedited gives the file back byte for byte.

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textpack/textpack_rows.h"

namespace {

using kit::test::Case;
using kit::test::File;
using rows::bytes;
using rows::crlf;
using rows::end;
using rows::letters;
using rows::pointers;

// Both tables of cases use these two files. Rows that go through Unchanged must list the table
// first and the game second, because that test takes the game's bytes from files[1].
const File font{"font.tbl", rows::font()};
// Sixteen bytes, $0 to $F, which the offsets in the rows depend on: three pointers in $0-$5, then
// HI<END> in $6-$8 and YOU<LINE>GO<END> in $9-$F. Three pointers to two strings means that one is
// shared, hence "2 of their own". The refusals count on the same layout: a range ending at $10 is
// one byte too long, and one ending at $E cuts off the last end token.
const File game{"game.bin", rows::game()};

// Builds the first two lines of an expected script. The caller passes the #block line without its
// table clause, which is added here with the line end. Both file names are fixed, so the row with
// its table in another folder has to spell out its text in full. Lines end in a plain \n here, and
// the callers put the whole text through crlf.
std::string head(const std::string& block) {
    return "// textpack script: the strings of game.bin through font.tbl\n" + block + " table font.tbl\n";
}

// Pointers into the middle: the second points at HI's I.
const std::string middle = pointers({0x6004, 0x6005}) + letters("HI") + end;
// Low bytes at 0, high bytes at 2, strings at 4.
const std::string split = bytes({0x04, 0x07, 0x60, 0x60}) + letters("GO") + end + letters("UP") + end;
// Records of a pointer and a flag byte.
const std::string strided =
    pointers({0x6006}) + "\x01" + pointers({0x6009}) + "\x02" + letters("AB") + end + letters("CD") + end;
// An NROM ROM: the pointer's $8012 lies at 16 + $12.
const std::string rom = std::string("NES\x1A", 4) + std::string(12, '\0') + pointers({0x8002}) + letters("OK") + end;
// The pointer takes $0-$1 and the string $2-$6. $F0 takes the byte after it as its argument, so
// $05 comes out as <$05> behind <WAIT>; $0A is A, $99 has no entry and is written as its hex
// value, and $FF ends the string.
const std::string linked = pointers({0x6002}) + bytes({0xF0, 0x05, 0x0A, 0x99, 0xFF});
// Three records of four bytes, $0-$B: HI with two zeros, YOU with one, and one of zeros only. The
// trailing zeros are left out of the text and given once as #fill 00, so the last record becomes
// an empty line, which still has to count as a string. A refusal below uses the same bytes as a
// binary file that must not be overwritten.
const std::string records = letters("HI") + bytes({0, 0}) + letters("YOU") + bytes({0}) + bytes({0, 0, 0, 0});
// Three bytes before the $FF come out as six letters, THEBCD, so this string covers font entries
// that stand for more than one letter. It lies at $2-$5, right after its pointer.
const std::string dictionary = pointers({0x6002}) + bytes({0x25, 0x0E, 0x28, 0xFF});

// Positions in args matter, since Unchanged reads them by index: 1 is the game, 2 the table, 3 the
// script. An --at of ADDRESS:OFFSET turns a pointer into a file offset by pointer - ADDRESS +
// OFFSET, all in hex: $8002 at 8000:10 gives $12. The ends of #space and of a range are inclusive,
// so OK<END> at $12 fills $12-$14. Only the pointer rows expect a #space line; a range already
// names its bytes in the #block line. The table's path in a script is relative to the script's
// folder, hence ../fonts/font.tbl for out/game.txt.
const std::vector<Case> dumps = {
    {.name = "pointers, one shared",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--count", "3", "--at", "6000:0"},
     .files = {font, game},
     .out = "Dumped 3 strings of block block to game.txt, 2 of their own\n",
     .expect = {{"game.txt", rows::game_script()}}},
    {.name = "a pointer into the middle of another string",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "$0", "--count", "2", "--at", "$6000:$0",
              "--name", "middle"},
     .files = {font, {"game.bin", middle}},
     .out = "Dumped 2 strings of block middle to game.txt\n",
     .expect = {{"game.txt", crlf(head("#block middle pointers $0 count 2 at $6000:$0") +
                                  "#space $4-$6\n#string 0 $4\nHI<END>\n#string 1 $5\nI<END>\n")}}},
    {.name = "split pointers",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--split", "2", "--count", "2", "--at",
              "6000:0"},
     .files = {font, {"game.bin", split}},
     .out = "Dumped 2 strings of block block to game.txt\n",
     .expect = {{"game.txt", crlf(head("#block block pointers $0 count 2 split $2 at $6000:$0") +
                                  "#space $4-$9\n#string 0 $4\nGO<END>\n#string 1 $7\nUP<END>\n")}}},
    {.name = "strided pointers",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--stride", "3", "--count", "2", "--at",
              "6000:0"},
     .files = {font, {"game.bin", strided}},
     .out = "Dumped 2 strings of block block to game.txt\n",
     .expect = {{"game.txt", crlf(head("#block block pointers $0 count 2 stride 3 at $6000:$0") +
                                  "#space $6-$B\n#string 0 $6\nAB<END>\n#string 1 $9\nCD<END>\n")}}},
    {.name = "an NROM ROM at 8000:10",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "10", "--count", "1", "--at", "8000:10"},
     .files = {font, {"game.bin", rom}},
     .out = "Dumped 1 string of block block to game.txt\n",
     .expect = {{"game.txt", crlf(head("#block block pointers $10 count 1 at $8000:$10") +
                                  "#space $12-$14\n#string 0 $12\nOK<END>\n")}}},
    {.name = "a linked entry and a byte without an entry",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--count", "1", "--at", "6000:0"},
     .files = {font, {"game.bin", linked}},
     .out = "Dumped 1 string of block block to game.txt\n",
     .expect = {{"game.txt", crlf(head("#block block pointers $0 count 1 at $6000:$0") +
                                  "#space $2-$6\n#string 0 $2\n<WAIT><$05>A<$99><END>\n")}}},
    {.name = "the longest key",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--count", "1", "--at", "6000:0"},
     .files = {font, {"game.bin", dictionary}},
     .out = "Dumped 1 string of block block to game.txt\n",
     .expect = {{"game.txt", crlf(head("#block block pointers $0 count 1 at $6000:$0") +
                                  "#space $2-$5\n#string 0 $2\nTHEBCD<END>\n")}}},
    {.name = "a range",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--range", "6-F", "--name", "names"},
     .files = {font, game},
     .out = "Dumped 2 strings of block names to game.txt\n",
     .expect = {{"game.txt", crlf(head("#block names range $6-$F") +
                                  "#string 0 $6\nHI<END>\n#string 1 $9\nYOU<LINE>\nGO<END>\n")}}},
    {.name = "fixed records",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--range", "0-B", "--fixed", "4"},
     .files = {font, {"game.bin", records}},
     .out = "Dumped 3 strings of block block to game.txt\n",
     .expect = {{"game.txt", crlf(head("#block block range $0-$B fixed 4") +
                                  "#fill 00\n#string 0 $0\nHI\n#string 1 $4\nYOU\n#string 2 $8\n\n")}}},
    {.name = "a table from another folder",
     .args = {"dump", "game.bin", "fonts/font.tbl", "out/game.txt", "--pointers", "0", "--count", "1", "--at",
              "6000:0"},
     .files = {{"fonts/font.tbl", rows::font()}, game, {"out/keep", ""}},
     .out = "Dumped 1 string of block block to out/game.txt\n",
     .expect = {{"out/game.txt", crlf("// textpack script: the strings of game.bin through fonts/font.tbl\n"
                                      "#block block pointers $0 count 1 at $6000:$0 table ../fonts/font.tbl\n"
                                      "#space $6-$8\n#string 0 $6\nHI<END>\n")}}},
};

// Checks what each dump prints and writes. The same rows feed Unchanged below, so a row added to
// the table has to survive the round trip as well.
KIT_CASES(Dump, rows::core, dumps);

// Every dump above, inserted again as it is: the same file.
class Unchanged : public ::testing::TestWithParam<Case> {};
// Dumps, inserts the untouched script, then inserts it a second time with the table named on the
// command line, comparing the game's bytes after each insert. The steps share one folder and
// depend on their order: the inserts need the script that the dump wrote.
TEST_P(Unchanged, Row) {
    const Case& c = GetParam();
    kit::test::ScratchDir dir;
    for (const File& f : c.files) dir.write(f.path, f.bytes);
    // An ASSERT, because without a script the inserts below would only fail for a second reason.
    ASSERT_EQ(kit::test::run_in(dir, rows::core, c.args).exit_code, 0);
    // Insert takes the script first and the game second, the reverse of dump's order. With no
    // --table given, the table has to be found through the path in the script's #block line.
    const kit::test::Outcome o = kit::test::run_in(dir, rows::core, {"insert", c.args[3], c.args[1]});
    EXPECT_EQ(o.exit_code, 0) << o.err;
    // Only the end of the output is compared, so lines printed before it are allowed. Equal bytes
    // alone would not show that insert recognised every string as unchanged.
    EXPECT_TRUE(o.out.ends_with("No string changed: " + c.args[1] + " is as it was\n")) << o.out;
    EXPECT_EQ(dir.read(c.args[1]), c.files[1].bytes);
    // And through the same table named by --table, which re-reads nothing else.
    const std::string table = c.args[2];
    // The path here is the one given to dump, such as fonts/font.tbl, while the script says
    // ../fonts/font.tbl, so both ways of naming the table are tried. This run works on the file
    // the first insert left and is judged by exit code and bytes, not by its output.
    EXPECT_EQ(kit::test::run_in(dir, rows::core, {"insert", c.args[3], c.args[1], "--table", table}).exit_code, 0);
    EXPECT_EQ(dir.read(c.args[1]), c.files[1].bytes);
}
// The last argument makes the test names, which googletest needs to be unique within a suite, so
// keep the row names distinct.
INSTANTIATE_TEST_SUITE_P(Rows, Unchanged, ::testing::ValuesIn(dumps), kit::test::RowName{});

// The first two rows print the usage as normal output; the others are refused. Their exit codes go
// by cause: 1 for the command line, 2 for a file that cannot be opened, 3 for a script path that
// may not be written over, 4 for offsets and sizes that do not fit the file, 5 for a bad table or
// a string without its end token. The number beside a report is the errno expected with it, 0
// where the system reported nothing. Rows with absent check that no script is left behind.
const std::vector<Case> refusals = {
    // The command line.
    {.name = "no arguments", .args = {}, .out = rows::usage()},
    {.name = "help anywhere", .args = {"dump", "--help", "a"}, .out = rows::usage()},
    {.name = "too few",
     .args = {"dump", "game.bin", "font.tbl"},
     .exit_code = 1,
     .reports = {kit::test::Report::line(rows::usage() + "Too few arguments!\n")}},
    {.name = "unknown option",
     .args = {"dump", "--fast", "a", "b", "c"},
     .exit_code = 1,
     .reports = {kit::test::Report::line(rows::usage() + "textpack: unknown option --fast\n")}},
    {.name = "pointers without at",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--count", "3"},
     .files = {font, game},
     .exit_code = 1,
     .reports = {kit::test::Report::line(
         rows::usage() + "textpack: --pointers needs --at ADDRESS:OFFSET, the file offset where an address lies\n")},
     .absent = {"game.txt"}},
    {.name = "pointers and a range",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--range", "0-1"},
     .exit_code = 1,
     .reports = {kit::test::Report::line(
         rows::usage() + "textpack: dump takes --pointers OFFSET --count N, or --range START-END: one of the two\n")}},
    {.name = "an option not for the command",
     .args = {"insert", "game.txt", "game.bin", "--count", "3"},
     .exit_code = 1,
     .reports = {kit::test::Report::line(rows::usage() + "textpack: --count is not for insert\n")}},
    {.name = "a count that is not decimal",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--count", "1A", "--at", "0:0"},
     .exit_code = 1,
     .reports = {kit::test::Report::line(
         rows::usage() + "textpack: --count takes a number of pointers from 1 to 65536, in decimal, not 1A\n")}},
    {.name = "a table without an end token, before the file is read",
     .args = {"dump", "none.bin", "plain.tbl", "game.txt", "--pointers", "0", "--count", "1", "--at", "6000:0"},
     .files = {{"plain.tbl", "0A=A\n"}},
     .exit_code = 5,
     .reports = {{"textpack: plain.tbl: the table has no end token (/XX=text), so no string would end: add the one "
                  "the game uses\n",
                  0}},
     .absent = {"game.txt"}},
    {.name = "a refused table names its line",
     .args = {"dump", "game.bin", "bad.tbl", "game.txt", "--range", "0-1"},
     .files = {{"bad.tbl", "0A=A\n0B=\n"}, game},
     .exit_code = 5,
     .reports = {{"textpack: bad.tbl: line 2: an empty text (HEX=): give the entry a text\n", 0}},
     .absent = {"game.txt"}},
    {.name = "a missing table",
     .args = {"dump", "game.bin", "none.tbl", "game.txt", "--range", "0-1"},
     .files = {game},
     .exit_code = 2,
     .reports = {{"textpack: cannot open none.tbl", ENOENT}}},
    {.name = "a pointer past the file's end",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--count", "2", "--at", "6000:0"},
     .files = {font, {"game.bin", pointers({0x6004, 0x6010}) + letters("HI") + end}},
     .exit_code = 4,
     .reports = {{"textpack: game.bin: pointer 1 holds $6010, which lies outside the file\n", 0}},
     .absent = {"game.txt"}},
    {.name = "a pointer below the window",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--count", "1", "--at", "6000:0"},
     .files = {font, {"game.bin", pointers({0x5FFF}) + letters("HI") + end}},
     .exit_code = 4,
     .reports = {{"textpack: game.bin: pointer 0 holds $5FFF, which lies outside the file\n", 0}}},
    {.name = "pointers past the file's end",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "E", "--count", "2", "--at", "6000:0"},
     .files = {font, game},
     .exit_code = 4,
     .reports = {{"textpack: game.bin: the 2 pointers at $E run past the file's end at $10\n", 0}}},
    {.name = "a string without its end token",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--pointers", "0", "--count", "1", "--at", "6000:0"},
     .files = {font, {"game.bin", pointers({0x6002}) + letters("HI")}},
     .exit_code = 5,
     .reports = {{"textpack: game.bin: pointer 0's string at $2 has no end token before the file's end\n", 0}}},
    {.name = "a range past the file's end",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--range", "6-10"},
     .files = {font, game},
     .exit_code = 4,
     .reports = {{"textpack: game.bin: the range $6-$10 runs past the file's end at $10\n", 0}}},
    {.name = "a range's last string without its end token",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--range", "6-E"},
     .files = {font, game},
     .exit_code = 5,
     .reports = {{"textpack: game.bin: the string at $9 has no end token before the range's end at $E\n", 0}}},
    {.name = "a range of no whole records",
     .args = {"dump", "game.bin", "font.tbl", "game.txt", "--range", "0-6", "--fixed", "4"},
     .files = {font, game},
     .exit_code = 4,
     .reports = {{"textpack: game.bin: the range $0-$6 holds 7 bytes, not a whole number of 4-byte records\n", 0}}},
    {.name = "a script over its own file",
     .args = {"dump", "game.bin", "font.tbl", "game.bin", "--range", "6-F"},
     .files = {font, game},
     .exit_code = 3,
     .reports = {{"textpack: game.bin: is the file the strings are read from\n", 0}},
     .expect = {game}},
    {.name = "a script over a binary file",
     .args = {"dump", "game.bin", "font.tbl", "records.bin", "--range", "6-F"},
     .files = {font, game, {"records.bin", records}},
     .exit_code = 3,
     .reports = {{"textpack: records.bin: holds binary data: a script is not written over it\n", 0}},
     .expect = {{"records.bin", records}}},
};

// These rows stay out of Unchanged, as they leave no script to insert. Where the script path names
// an existing file, expect holds that file's old bytes, to show that the refusal came before any
// writing.
KIT_CASES(DumpRefused, rows::core, refusals);

}  // namespace
