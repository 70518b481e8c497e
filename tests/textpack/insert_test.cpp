// insert: strings moved and their pointers rewritten, the fewest bytes,
// shared copies, ranges and fixed records in place, another font, and every
// refusal, which leaves the file as it was.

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
using rows::line_break;
using rows::pointers;

// Objects at namespace scope are initialised from top to bottom, and the table below reads font,
// game and inserted while it is built, so they must stay defined above it.
const File font{"font.tbl", rows::font()};
// Sixteen bytes: three pointers at 0 to 5, HI and its end at 6 to 8, then YOU, the break, GO and
// the end at 9 to 15. The refusals expect this same object back, so a stray write would show.
const File game{"game.bin", rows::game()};

// game()'s script with its strings as given, in the block's space.
std::string script(const std::string& first, const std::string& second, const std::string& more = "") {
    return crlf("#block block pointers $0 count 3 at $6000:$0 table font.tbl\n#space $6-$F\n" + more +
                "#string 0 $6\n" + first + "\n#string 1 $9\n" + second + "\n#string 2 = 0\n");
}

// What game() holds after its bytes from 6 on are `strings`: the rest of
// the space as it was.
std::string moved(std::vector<unsigned> to, const std::string& strings) {
    // Starting from the old file keeps the bytes insert leaves alone. HEY and GO with their ends
    // take 6 to 12, so 13 to 15 still hold the old G, O and end; the row with #fill 00 expects
    // three zeros there and passes them in strings.
    std::string file = rows::game();
    // to needs exactly three addresses: each becomes two bytes, and another number would shift all
    // that follows. An address is $6000 plus the offset, so GO, placed at $A after the four bytes
    // of HEY and its end, gets $600A. Where the script says #string 2 = 0, the third address
    // repeats the first.
    file.replace(0, 6, pointers(to));
    // As many bytes are taken out as are put in, so the file stays at 16 bytes while strings holds
    // at most ten, the room from 6 to the end. With more, replace would find too few to take out
    // and the expected file would grow.
    file.replace(6, strings.size(), strings);
    return file;
}

// The name is the input's, since insert writes into game.bin itself.
File changed(const std::string& bytes) { return {"game.bin", bytes}; }

// The 3 counts string 2, which is only a reference to string 0, but the changed count leaves it
// out: new texts for strings 0 and 1 give 2 changed.
const std::string inserted = "Block block: 3 strings, ";

// A second font: the same letters from $40.
std::string font2() {
    std::string table;
    // A becomes $40 and Z $59. With no entry for a pair of letters, each letter costs one byte: HI
    // turns into 47 48 and keeps its length, so the pointers of the row that uses this font do not
    // move.
    for (char c = 'A'; c <= 'Z'; ++c) {
        char line[8];
        std::snprintf(line, sizeof line, "%02X=%c\n", c - 'A' + 0x40, c);
        table += line;
    }
    return table + "*7E=<LINE>\n/7F=<END>\n";
}

// The exit code tells the kind of refusal: 2 a file that cannot be opened, 4 a space outside the
// file, 5 a script refused for its content, 6 strings without room or out of a pointer's reach.
// Overruns count encoded bytes: ABCDEFGH is A, BCD, E, F, G, H and the end, 7 bytes, and
// YOU<LINE>GO<END> is 7 more, so 14 in a space of 10 are 4 over. From $FFF8, 16 bits reach only
// offsets 0 to 7, and string 1 would start at 9.
const std::vector<Case> table = {
    {.name = "a longer string moves the next and its pointer",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("HEY<END>", "GO<END>")}},
     .out = inserted + "2 changed\nInserted 2 changed strings into game.bin\n",
     .expect = {changed(moved({0x6006, 0x600A, 0x6006}, letters("HEY") + end + letters("GO") + end))}},
    {.name = "the rest of the space filled",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("HEY<END>", "GO<END>", "#fill 00\n")}},
     .out = inserted + "2 changed\nInserted 2 changed strings into game.bin\n",
     .expect = {changed(
         moved({0x6006, 0x600A, 0x6006}, letters("HEY") + end + letters("GO") + end + std::string(3, '\0')))}},
    // Greedy takes AB, C, D: A and BCD are a byte fewer.
    {.name = "the fewest bytes, not greedy",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("ABCD<END>", "THE<END>")}},
     .out = inserted + "2 changed\nInserted 2 changed strings into game.bin\n",
     .expect = {changed(moved({0x6006, 0x6009, 0x6006}, bytes({0x0A, 0x28, 0xFF, 0x25, 0x0E, 0xFF})))}},
    {.name = "strings of the same bytes share one copy",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("GO<END>", "GO<END>")}},
     .out = inserted + "2 changed\nInserted 2 changed strings into game.bin\n",
     .expect = {changed(moved({0x6006, 0x6006, 0x6006}, letters("GO") + end))}},
    {.name = "a string that ends another lies inside it",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("GO<END>", "LETS GO<END>")}},
     .out = inserted + "2 changed\nInserted 2 changed strings into game.bin\n",
     .expect = {changed(moved({0x600B, 0x6006, 0x600B}, letters("LETS GO") + end))}},
    {.name = "a line break of the script is layout",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("H\nI<END>", "YOU<LINE>\n\nGO<END>")}},
     .out = inserted + "0 changed\nNo string changed: game.bin is as it was\n",
     .expect = {game}},
    {.name = "another font re-encodes every string",
     .args = {"insert", "game.txt", "game.bin", "--table", "font2.tbl"},
     .files = {font, game, {"font2.tbl", font2()}, {"game.txt", rows::game_script()}},
     .out = inserted + "2 changed\nInserted 2 changed strings into game.bin\n",
     .expect = {changed(
         moved({0x6006, 0x6009, 0x6006}, bytes({0x47, 0x48, 0x7F, 0x58, 0x4E, 0x54, 0x7E, 0x46, 0x4E, 0x7F})))}},
    {.name = "range strings stay in place, padded with the end token",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font,
               game,
               {"game.txt", crlf("#block names range $6-$F table font.tbl\n#string 0 $6\nA<END>\n#string 1 $9\n"
                                 "YOU<LINE>\nGO<END>\n")}},
     .out = "Block names: 2 strings, 1 changed\nInserted 1 changed string into game.bin\n",
     .expect = {changed(moved({0x6006, 0x6009, 0x6006}, letters("A") + end + end))}},
    {.name = "fixed records padded with the fill",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font,
               {"game.bin", letters("HI  YOU ")},
               {"game.txt", crlf("#block names range $0-$7 fixed 4 table font.tbl\n#fill 24\n#string 0 $0\nHI\n"
                                 "#string 1 $4\nGO\n")}},
     .out = "Block names: 2 strings, 1 changed\nInserted 1 changed string into game.bin\n",
     .expect = {changed(letters("HI  GO  "))}},
    // The refusals: the file as it was.
    {.name = "a character no entry encodes",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("HI<END>", "YOU<LINE>\nGÖ<END>")}},
     .exit_code = 5,
     .reports = {{"textpack: game.txt: line 7, column 2: no entry of font.tbl encodes \"Ö\"\n", 0}},
     .expect = {game}},
    {.name = "a string without its end token",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("HI", "GO<END>")}},
     .exit_code = 5,
     .reports = {{"textpack: game.txt: line 3: string 0 does not end with an end token (<END>)\n", 0}},
     .expect = {game}},
    {.name = "strings that do not fit their space",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("ABCDEFGH<END>", "YOU<LINE>GO<END>")}},
     .exit_code = 6,
     .reports = {{"textpack: game.txt: block block: 4 bytes over; string 1 does not fit\n", 0}},
     .expect = {game}},
    {.name = "strings over, named from first to last",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("HELLO THERE<END>", "GOOD BYE FOR NOW<END>")}},
     .exit_code = 6,
     .reports = {{"textpack: game.txt: block block: 18 bytes over; strings 0 to 1 do not fit\n", 0}},
     .expect = {game}},
    {.name = "a range string longer than its room",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font,
               game,
               {"game.txt",
                crlf("#block names range $6-$F table font.tbl\n#string 0 $6\nHIYA<END>\n#string 1 $9\nGO<END>\n")}},
     .exit_code = 6,
     .reports = {{"textpack: game.txt: block names: 2 bytes over; string 0 does not fit\n", 0}},
     .expect = {game}},
    {.name = "a string where no pointer reaches",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font,
               game,
               {"game.txt", crlf("#block block pointers $0 count 2 at $FFF8:$0 table font.tbl\n#space $6-$F\n"
                                 "#string 0 $6\nHI<END>\n#string 1 $9\nGO<END>\n")}},
     .exit_code = 6,
     .reports = {{"textpack: game.txt: block block: string 1 would lie at $9, which no pointer reaches: the window of "
                  "$FFF8:$0 ends at $7\n",
                  0}},
     .expect = {game}},
    {.name = "a script that does not parse",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("HEY<END>", "GO<END>", "#strung 4\n")}},
     .exit_code = 5,
     .reports = {{"textpack: game.txt: line 3: unknown directive #strung: expected #block, #space, #fill or "
                  "#string\n",
                  0}},
     .expect = {game}},
    {.name = "a string that names no pointer",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("HEY<END>", "GO<END>") + crlf("#string 3 $6\nA<END>\n")}},
     .exit_code = 5,
     .reports = {{"textpack: game.txt: line 8: #string 3 names no pointer: block block has 3\n", 0}},
     .expect = {game}},
    {.name = "a pointer without its string",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font,
               game,
               {"game.txt", crlf("#block block pointers $0 count 3 at $6000:$0 table font.tbl\n#string 0 $6\n"
                                 "HI<END>\n")}},
     .exit_code = 5,
     .reports = {{"textpack: game.txt: line 1: block block: pointer 1 has no #string\n", 0}},
     .expect = {game}},
    {.name = "a block's table that cannot be read",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {game, {"game.txt", script("HEY<END>", "GO<END>")}},
     .exit_code = 2,
     .reports = {{"textpack: cannot open font.tbl", ENOENT}},
     .expect = {game}},
    {.name = "a space past the file's end",
     .args = {"insert", "game.txt", "game.bin"},
     .files = {font, game, {"game.txt", script("HEY<END>", "GO<END>", "#space $20-$30\n")}},
     .exit_code = 4,
     .reports = {{"textpack: game.txt: line 3: the space $20-$30 runs past the file's end at $10\n", 0}},
     .expect = {game}},
    {.name = "a missing script",
     .args = {"insert", "none.txt", "game.bin"},
     .files = {game},
     .exit_code = 2,
     .reports = {{"textpack: cannot open none.txt", ENOENT}},
     .expect = {game}},
};

// rows::core is textpack::run, so a row enters as command-line arguments and covers the messages
// and exit code along with the bytes written.
KIT_CASES(Insert, rows::core, table);

}  // namespace
