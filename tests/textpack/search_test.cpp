// search: each alphabet, draft tables, and the words and files refused.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/textpack/textpack_rows.h"

namespace {

using kit::test::Case;
using kit::test::File;
using rows::bytes;
using rows::crlf;

// Builds the table file that --write-table is expected to leave: the comment line head, then one
// entry a letter with keys counting up from first. With first $0A and the capitals it runs from
// 0A=A to 23=Z; with $50 and the hiragana, from 50=あ to 7D=ん.
std::string draft(const std::string& head, int first, const std::vector<std::string>& letters) {
    std::string t = head + "\n";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        char key[8];
        // The key is printed apart from its letter because a kana takes three bytes in UTF-8; the
        // buffer then needs room only for two digits, the equals sign and the closing zero.
        std::snprintf(key, sizeof key, "%02X=", first + static_cast<int>(i));
        t += key + letters[i] + "\n";
    }
    // Converted once at the end, so that the head line gets the same line ends as the entries.
    return crlf(t);
}

// Strings of one character rather than chars, so that draft() can take capitals and kana alike.
std::vector<std::string> capitals() {
    std::vector<std::string> all;
    for (char c = 'A'; c <= 'Z'; ++c) all.emplace_back(1, c);
    return all;
}

// The order matters, not just the set: an entry's index is its distance from あ. さ is at index 10,
// so a byte $5A for it puts あ at $50. The voiced and small kana are left out, as they would shift
// every index after them.
const std::vector<std::string> hiragana = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "さ", "し",
                                           "す", "せ", "そ", "た", "ち", "つ", "て", "と", "な", "に", "ぬ", "ね",
                                           "の", "は", "ひ", "ふ", "へ", "ほ", "ま", "み", "む", "め", "も", "や",
                                           "ゆ", "よ", "ら", "り", "る", "れ", "ろ", "わ", "を", "ん"};

// HELLO at 3 and at 9, its letters from $0A.
const std::string hello = bytes({0x00, 0x01, 0x02}) + rows::letters("HELLO") + "\x77" + rows::letters("HELLO");

// Repeating 00 01 02 gives one hit for ABC in each copy, at 0, 3, 6 and so on, since a match
// starting at 01 or 02 would need the bytes to go on rising past 02.
std::string repeated(const std::string& b, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += b;
    return all;
}

std::string hundred_lines() {
    std::string out;
    for (int i = 0; i < 100; ++i) {
        char line[32];
        // Hits lie three bytes apart, so the last line printed is for 3 * 99 = 297, $129.
        std::snprintf(line, sizeof line, "$%X: A=$00 (capitals)\n", 3 * i);
        out += line;
    }
    // The row's file holds 120 copies: 100 hits are listed and the other 20 only counted.
    return out + "... and 20 more hits\n";
}

// A hit needs each byte minus its letter's index to give one and the same start, and the whole
// alphabet from that start to fit in 00 to FF. HELLO at $3 begins with $11, and H is index 7, so
// A=$0A. F0 F1 F2 rises like ABC, but Z would fall on $109; 05 06 07 for XYZ would put A at 5 -
// 23, below zero. Both end with exit code 7, as no hit does, while a word that cannot be searched
// gives 1.
const std::vector<Case> table = {
    {.name = "capitals, one line a hit",
     .args = {"search", "game.bin", "HELLO"},
     .files = {{"game.bin", hello}},
     .out = "$3: A=$0A (capitals)\n$9: A=$0A (capitals)\n"},
    {.name = "small letters",
     .args = {"search", "game.bin", "hello"},
     .files = {{"game.bin", bytes({0x48, 0x45, 0x4C, 0x4C, 0x4F})}},
     .out = "$0: a=$41 (small letters)\n"},
    {.name = "digits",
     .args = {"search", "game.bin", "1985"},
     .files = {{"game.bin", bytes({0x99, 0xC1, 0xC9, 0xC8, 0xC5})}},
     .out = "$1: 0=$C0 (digits)\n"},
    // さ, く and ら are the 11th, 8th and 39th of the kana table.
    {.name = "hiragana in the kana table's order",
     .args = {"search", "game.bin", "さくら"},
     .files = {{"game.bin", bytes({0x5A, 0x57, 0x76})}},
     .out = "$0: あ=$50 (hiragana)\n"},
    {.name = "katakana",
     .args = {"search", "game.bin", "カタナ"},
     .files = {{"game.bin", bytes({0x15, 0x1F, 0x24})}},
     .out = "$0: ア=$10 (katakana)\n"},
    {.name = "draft table of the capitals",
     .args = {"search", "game.bin", "HELLO", "--write-table", "draft.tbl"},
     .files = {{"game.bin", hello}},
     .out = "$3: A=$0A (capitals)\n$9: A=$0A (capitals)\nWrote a draft table of the 26 capitals to draft.tbl\n",
     .expect = {{"draft.tbl", draft("# A draft from textpack search: HELLO at $3 in game.bin", 0x0A, capitals())}}},
    {.name = "draft table of the kana",
     .args = {"--write-table=kana.tbl", "search", "game.bin", "さくら"},
     .files = {{"game.bin", bytes({0x5A, 0x57, 0x76})}},
     .out = "$0: あ=$50 (hiragana)\nWrote a draft table of the 46 hiragana to kana.tbl\n",
     .expect = {{"kana.tbl", draft("# A draft from textpack search: さくら at $0 in game.bin", 0x50, hiragana)}}},
    {.name = "at most 100 hits",
     .args = {"search", "game.bin", "ABC"},
     .files = {{"game.bin", repeated(bytes({0, 1, 2}), 120)}},
     .out = hundred_lines()},
    // Modulo 256, FE FF 00 would be ABC.
    {.name = "no wrap past FF",
     .args = {"search", "game.bin", "ABC", "--write-table", "draft.tbl"},
     .files = {{"game.bin", bytes({0xFE, 0xFF, 0x00})}},
     .exit_code = 7,
     .reports = {{"textpack: game.bin: no hit for ABC (capitals)\n", 0}},
     .absent = {"draft.tbl"}},
    {.name = "an alphabet past FF is no hit",
     .args = {"search", "game.bin", "ABC"},
     .files = {{"game.bin", bytes({0xF0, 0xF1, 0xF2})}},
     .exit_code = 7,
     .reports = {{"textpack: game.bin: no hit for ABC (capitals)\n", 0}}},
    {.name = "an alphabet below 00 is no hit",
     .args = {"search", "game.bin", "XYZ"},
     .files = {{"game.bin", bytes({0x05, 0x06, 0x07})}},
     .exit_code = 7,
     .reports = {{"textpack: game.bin: no hit for XYZ (capitals)\n", 0}}},
    {.name = "fewer than 3 letters",
     .args = {"search", "game.bin", "HI"},
     .files = {{"game.bin", hello}},
     .exit_code = 1,
     .reports = {{"textpack: HI: a word of at least 3 letters is needed: fewer find too much\n", 0}}},
    {.name = "mixed case",
     .args = {"search", "game.bin", "Hello"},
     .files = {{"game.bin", hello}},
     .exit_code = 1,
     .reports = {{"textpack: Hello: the word mixes capitals and small letters: search one kind of letter at a time\n",
                  0}}},
    {.name = "mixed kana",
     .args = {"search", "game.bin", "さクら"},
     .files = {{"game.bin", hello}},
     .exit_code = 1,
     .reports = {{"textpack: さクら: the word mixes hiragana and katakana: search one kind of letter at a time\n", 0}}},
    {.name = "a voiced kana",
     .args = {"search", "game.bin", "かがみ"},
     .files = {{"game.bin", hello}},
     .exit_code = 1,
     .reports = {{"textpack: かがみ: が is none of the letters searched: capitals, small letters, digits, or the 46 "
                  "plain kana\n",
                  0}}},
    {.name = "missing file",
     .args = {"search", "none.bin", "HELLO"},
     .exit_code = 2,
     .reports = {{"textpack: cannot open none.bin", ENOENT}}},
    {.name = "a draft over a binary file",
     .args = {"search", "game.bin", "HELLO", "--write-table", "game.bin"},
     .files = {{"game.bin", hello}},
     .exit_code = 3,
     .reports = {{"textpack: game.bin: holds binary data: a table is not written over it\n", 0}},
     .expect = {{"game.bin", hello}}},
};

// The rows call textpack::run through rows::core, so option order is covered too: one row puts
// --write-table= ahead of the command.
KIT_CASES(Search, rows::core, table);

}  // namespace
