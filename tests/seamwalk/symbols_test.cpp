// Label files as Mesen, FCEUX and the assemblers' equates hold them: each
// row a file's text and what reading it gives, or why it is refused.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "seamwalk/symbols.h"
#include "seamwalk/syntax.h"
#include "tests/harness/harness.h"

namespace {

using seamwalk::symbols::Form;
using seamwalk::symbols::GameFile;
using seamwalk::symbols::Symbol;

const seamwalk::Syntax& syntax(std::string_view name) { return *seamwalk::find_syntax(name); }

// A symbol's name is a view, as those read lie in the file's text: the
// rows' are literals.
Symbol cpu(std::uint32_t address, std::string_view name, std::string comment = "", std::uint32_t size = 1) {
    return {.offset = std::nullopt, .address = address, .size = size, .name = name, .comment = comment};
}
Symbol rom(std::uint32_t offset, std::uint32_t address, std::string_view name, std::string comment = "",
           std::uint32_t size = 1) {
    return {.offset = offset, .address = address, .size = size, .name = name, .comment = comment};
}

// An iNES game file's PRG ROM begins at 16; a PRG ROM alone, at 0.
const GameFile ines{.prg_offset = 16};
const GameFile prg_alone{};

struct ReadRow {
    std::string name;
    std::string path;
    std::string text;
    GameFile game = {};
    std::vector<Symbol> symbols = {};
    std::vector<std::string> notes = {};
    std::string refusal = {};  // its message, where the file is refused
    std::string syntax = "ca65";
};
void PrintTo(const ReadRow& r, std::ostream* os) { *os << r.name; }

const std::vector<ReadRow> read_rows = {
    // Mesen: every type, a range, comments (with a colon, and a line break
    // kept as "\n"), a comment alone, CR LF, and a type left out.
    {.name = "mlb_every_form",
     .path = "game.mlb",
     .text = "NesPrgRom:0010:Reset:the start\r\n"
             "NesPrgRom:0100-010F:Table\r\n"
             "NesInternalRam:0020:frame\r\n"
             "NesWorkRam:0123:save_slot:a: b\\nc\r\n"
             "NesSaveRam:0004:hiscore\r\n"
             "NesMemory:2000:PPUCTRL\r\n"
             "NesPrgRom:0200::only a comment\r\n"
             "NesSpriteRam:0000:sprite0\r\n"
             "\r\n",
     .game = ines,
     .symbols = {rom(0x20, 0, "Reset", "the start"), rom(0x110, 0, "Table", "", 16), cpu(0x20, "frame"),
                 cpu(0x6123, "save_slot", "a: b\nc"), cpu(0x6004, "hiscore"), cpu(0x2000, "PPUCTRL"),
                 rom(0x210, 0, "", "only a comment")},
     .notes = {"game.mlb:8: the memory type NesSpriteRam is left out"}},
    // Mesen before version 2: a letter for each type, read as the names
    // are (G, the registers, as NesMemory).
    {.name = "mlb_letters",
     .path = "game.mlb",
     .text = "P:0010:Reset:the start\r\n"
             "P:0100-010F:Table\r\n"
             "R:0020:frame\r\n"
             "W:0123:save_slot\r\n"
             "S:0004:hiscore\r\n"
             "G:2000:PPUCTRL\r\n",
     .game = ines,
     .symbols = {rom(0x20, 0, "Reset", "the start"), rom(0x110, 0, "Table", "", 16), cpu(0x20, "frame"),
                 cpu(0x6123, "save_slot"), cpu(0x6004, "hiscore"), cpu(0x2000, "PPUCTRL")}},
    {.name = "mlb_letters_told_by_contents",
     .path = "labels.txt",
     .text = "R:0010:frame\n",
     .game = ines,
     .symbols = {cpu(0x10, "frame")}},
    // NesPrgRom counts from the PRG ROM: the game file's own offset where
    // it holds the PRG ROM alone.
    {.name = "mlb_prg_rom_alone",
     .path = "game.mlb",
     .text = "NesPrgRom:0010:Reset\n",
     .game = prg_alone,
     .symbols = {rom(0x10, 0, "Reset")}},
    {.name = "mlb_prg_rom_after_trainer",
     .path = "game.mlb",
     .text = "NesPrgRom:0010:Reset\n",
     .game = {.prg_offset = 16 + 512},
     .symbols = {rom(0x220, 0, "Reset")}},
    // FCEUX: a bank's addresses are the CPU's within its window, the bank
    // 16 KiB of PRG ROM; "\" lines go on with a comment.
    {.name = "nl_bank",
     .path = "dir/game.nes.2.nl",
     .text = "$C000#Reset#the start\n\\and its second line\n\\third\n$8010#Table#\n$A000#Music\n",
     .game = ines,
     .symbols = {rom(16 + 0x8000, 0xC000, "Reset", "the start\nand its second line\nthird"),
                 rom(16 + 0x8010, 0x8010, "Table"), rom(16 + 0x8000 + 0x2000, 0xA000, "Music")}},
    {.name = "nl_bank_in_hex",
     .path = "game.nes.A.nl",
     .text = "$8000#Bank10\n",
     .game = prg_alone,
     .symbols = {rom(0x28000, 0x8000, "Bank10")}},
    {.name = "nl_ram",
     .path = "game.nes.ram.nl",
     .text = "$0010#frame#counts up\r\n$6000#save#\r\n",
     .game = ines,
     .symbols = {cpu(0x10, "frame", "counts up"), cpu(0x6000, "save")}},
    // Plain equates, with comments and comment lines; the form from the
    // contents where the name says nothing.
    {.name = "plain_equates",
     .path = "names.inc",
     .text = "; the game's names\nframe = $0010\nPPUCTRL=$2000 ; the control register\n\n",
     .game = ines,
     .symbols = {cpu(0x10, "frame"), cpu(0x2000, "PPUCTRL", "the control register")}},
    {.name = "mlb_told_by_contents",
     .path = "labels.txt",
     .text = "NesInternalRam:0010:frame\n",
     .game = ines,
     .symbols = {cpu(0x10, "frame")}},
    {.name = "nl_told_by_contents",
     .path = "labels.txt",
     .text = "$0010#frame#\n",
     .game = ines,
     .symbols = {cpu(0x10, "frame")}},

    // Names that are no labels for the dialect.
    {.name = "ca65_register_name",
     .path = "n.inc",
     .text = "ok = $10\nX = $11\n",
     .refusal = "n.inc:2: the name X is a register's, which ca65 reserves"},
    {.name = "leading_digit",
     .path = "n.mlb",
     .text = "NesInternalRam:0010:1up\n",
     .refusal = "n.mlb:1: the name 1up begins with a digit"},
    {.name = "character_outside",
     .path = "n.nl",
     .text = "$0010#a.b#\n",
     .refusal = "n.nl:1: the name a.b holds a character outside [A-Za-z0-9_@]"},
    {.name = "mnemonic_for_xa",
     .path = "n.inc",
     .text = "Lda = $10\n",
     .refusal = "n.inc:1: the name Lda is a mnemonic, which xa refuses",
     .syntax = "xa"},
    {.name = "at_for_acme",
     .path = "n.inc",
     .text = "@loop = $10\n",
     .refusal = "n.inc:1: the name @loop holds an @, which acme refuses or reads as a local name",
     .syntax = "acme"},
    // dasm takes all of those.
    {.name = "dasm_takes_mnemonics_and_at",
     .path = "n.inc",
     .text = "lda = $10\nx@y = $11\nX = $12\n",
     .symbols = {cpu(0x10, "lda"), cpu(0x11, "x@y"), cpu(0x12, "X")},
     .syntax = "dasm"},

    // Duplicates within a file, and lines that do not parse.
    {.name = "name_for_two_addresses",
     .path = "n.inc",
     .text = "frame = $10\nother = $11\nframe = $12\n",
     .refusal = "n.inc:3: the name frame is given to two addresses, here and on line 1"},
    {.name = "two_names_for_one_address",
     .path = "n.nl",
     .text = "$0010#frame#\n$0010#tick#\n",
     .refusal = "n.nl:2: two names for one address: tick, and frame on line 1"},
    {.name = "same_line_twice",
     .path = "n.inc",
     .text = "frame = $10\nframe = $10\n",
     .refusal = "n.inc:2: the name frame is given twice"},
    {.name = "two_names_for_one_prg_byte",
     .path = "n.mlb",
     .text = "NesPrgRom:0010:Reset\nNesPrgRom:0010:Start\n",
     .game = ines,
     .refusal = "n.mlb:2: two names for one address: Start, and Reset on line 1"},
    {.name = "mlb_without_name",
     .path = "n.mlb",
     .text = "NesInternalRam:0010\n",
     .refusal = "n.mlb:1: not a line of a Mesen label file: Type:ADDR:Name[:Comment]"},
    // A letter that is no type of Mesen's: the file is no label file of
    // its, or damaged.
    {.name = "mlb_letter_unknown",
     .path = "n.mlb",
     .text = "R:0010:frame\nC:0000:tiles\n",
     .refusal = "n.mlb:2: the memory type C is none of Mesen's letters P, R, S, W and G"},
    {.name = "mlb_letter_small",
     .path = "n.mlb",
     .text = "p:0010:Reset\n",
     .refusal = "n.mlb:1: the memory type p is none of Mesen's letters P, R, S, W and G"},
    {.name = "mlb_bad_address",
     .path = "n.mlb",
     .text = "NesInternalRam:00G0:frame\n",
     .refusal = "n.mlb:1: the address 00G0 is not ADDR or ADDR-END in hex"},
    {.name = "mlb_range_backwards",
     .path = "n.mlb",
     .text = "NesInternalRam:0010-000F:frame\n",
     .refusal = "n.mlb:1: the address 0010-000F is not ADDR or ADDR-END in hex"},
    {.name = "nl_no_dollar",
     .path = "n.nl",
     .text = "0010#frame#\n",
     .refusal = "n.nl:1: not a line of an FCEUX name list: $ADDR#Name#Comment"},
    {.name = "nl_continuation_first",
     .path = "n.nl",
     .text = "\\a comment\n",
     .refusal = "n.nl:1: a comment's next line, \\..., with no name line before it"},
    {.name = "nl_bank_below_8000",
     .path = "g.0.nl",
     .text = "$6000#save#\n",
     .refusal = "g.0.nl:1: a bank's address below $8000"},
    {.name = "plain_without_dollar",
     .path = "n.inc",
     .text = "frame = 10\n",
     .refusal = "n.inc:1: not a line name = $ADDR"},
};

class SymbolsRead : public ::testing::TestWithParam<ReadRow> {};

TEST_P(SymbolsRead, Row) {
    const ReadRow& r = GetParam();
    const seamwalk::symbols::Read got = seamwalk::symbols::read(r.path, r.text, r.game, syntax(r.syntax));
    if (r.refusal.empty()) {
        ASSERT_FALSE(got.refusal) << got.refusal->message();
        EXPECT_EQ(got.symbols.size(), r.symbols.size());
        for (std::size_t i = 0; i < std::min(got.symbols.size(), r.symbols.size()); ++i) {
            const Symbol& g = got.symbols[i];
            EXPECT_TRUE(g == r.symbols[i])
                << "symbol " << i << ": " << g.name << " offset " << (g.offset ? std::to_string(*g.offset) : "none")
                << " address " << g.address << " size " << g.size << " comment \"" << g.comment << "\"";
        }
    } else {
        ASSERT_TRUE(got.refusal);
        EXPECT_EQ(got.refusal->message(), r.refusal);
        EXPECT_TRUE(got.symbols.empty());
    }
    EXPECT_EQ(got.notes, r.notes);
}

INSTANTIATE_TEST_SUITE_P(Rows, SymbolsRead, ::testing::ValuesIn(read_rows), kit::test::RowName{});

TEST(SymbolsPrgOffset, FromTheHeader) {
    const unsigned char plain[16] = {'N', 'E', 'S', 0x1A, 2, 1, 0x00};
    const unsigned char trainer[16] = {'N', 'E', 'S', 0x1A, 2, 1, 0x04};
    const unsigned char none[16] = {0xA9, 0x10};
    EXPECT_EQ(seamwalk::symbols::prg_offset(plain, 16), 16u);
    EXPECT_EQ(seamwalk::symbols::prg_offset(trainer, 16), 16u + 512u);
    EXPECT_EQ(seamwalk::symbols::prg_offset(none, 16), 0u);
    EXPECT_EQ(seamwalk::symbols::prg_offset(plain, 4), 0u);
}

// Written, then read back: the same list, in every form, each file whole.
struct TripRow {
    std::string name;
    std::string path;  // as given to write
    Form form;
    GameFile game = {};
    std::vector<Symbol> symbols = {};
    // Each file written and its text (CR LF); the first is read back
    // with the others.
    std::vector<kit::test::File> files;
};
void PrintTo(const TripRow& r, std::ostream* os) { *os << r.name; }

const std::vector<TripRow> trip_rows = {
    {.name = "mlb",
     .path = "game.mlb",
     .form = Form::mlb,
     .game = ines,
     .symbols = {rom(0x20, 0, "Reset", "the start\nsecond line"), rom(0x110, 0, "Table", "", 16), cpu(0x20, "frame"),
                 cpu(0x6123, "save_slot"), cpu(0x2000, "PPUCTRL"), cpu(0x8000, "other_bank")},
     .files = {{"game.mlb", kit::test::crlf("NesPrgRom:0010:Reset:the start\\nsecond line\nNesPrgRom:0100-010F:Table\n"
                                            "NesInternalRam:0020:frame\nNesWorkRam:0123:save_slot\n"
                                            "NesMemory:2000:PPUCTRL\nNesMemory:8000:other_bank\n")}}},
    // An FDS program file's $6000-$DFFF is work RAM.
    {.name = "mlb_fds",
     .path = "main.mlb",
     .form = Form::mlb,
     .game = {.prg_offset = 0, .fds = true},
     .symbols = {cpu(0x6200, "Main"), cpu(0xDFFC, "ResetVector"), cpu(0xE1F8, "LoadFiles")},
     .files = {{"main.mlb",
                kit::test::crlf("NesWorkRam:0200:Main\nNesWorkRam:7FFC:ResetVector\nNesMemory:E1F8:LoadFiles\n")}}},
    {.name = "nl",
     .path = "game.nes.nl",
     .form = Form::nl,
     .game = ines,
     .symbols = {rom(16 + 0x8000, 0xC000, "Reset", "the start\nsecond line"), rom(16 + 0x10, 0x8010, "Table"),
                 cpu(0x10, "frame", "counts"), rom(16 + 0x4004, 0xC004, "Bank1")},
     .files = {{"game.nes.ram.nl", kit::test::crlf("$0010#frame#counts\n")},
               {"game.nes.0.nl", kit::test::crlf("$8010#Table#\n")},
               {"game.nes.1.nl", kit::test::crlf("$C004#Bank1#\n")},
               {"game.nes.2.nl", kit::test::crlf("$C000#Reset#the start\n\\second line\n")}}},
    {.name = "plain",
     .path = "names.inc",
     .form = Form::plain,
     .game = ines,
     .symbols = {cpu(0x10, "frame", "counts"), cpu(0x2000, "PPUCTRL")},
     .files = {{"names.inc", kit::test::crlf("frame = $10 ; counts\nPPUCTRL = $2000\n")}}},
};

class SymbolsRoundTrip : public ::testing::TestWithParam<TripRow> {};

TEST_P(SymbolsRoundTrip, Row) {
    const TripRow& r = GetParam();
    const kit::test::ScratchDir dir;
    std::vector<std::string> notes;
    ASSERT_EQ(seamwalk::symbols::write(dir.path() + "/" + r.path, r.form, r.symbols, r.game, notes), 0);
    EXPECT_TRUE(notes.empty());
    std::vector<Symbol> back;
    std::deque<std::string> texts;  // which the names read back lie in
    for (const kit::test::File& f : r.files) {
        ASSERT_TRUE(dir.exists(f.path)) << f.path;
        const std::string& text = texts.emplace_back(dir.read(f.path));
        EXPECT_EQ(text, f.bytes) << f.path;
        const auto got = seamwalk::symbols::read(f.path, text, r.game, syntax("ca65"));
        ASSERT_FALSE(got.refusal) << got.refusal->message();
        back.insert(back.end(), got.symbols.begin(), got.symbols.end());
    }
    // The same names, in any order of the files.
    EXPECT_EQ(back.size(), r.symbols.size());
    for (const Symbol& s : r.symbols)
        EXPECT_NE(std::find(back.begin(), back.end(), s), back.end()) << s.name << " did not come back";
}

INSTANTIATE_TEST_SUITE_P(Rows, SymbolsRoundTrip, ::testing::ValuesIn(trip_rows), kit::test::RowName{});

// A name that no name list can hold is told, and the others written.
TEST(SymbolsWrite, NlLeavesOutCpuAddressesFrom8000) {
    const kit::test::ScratchDir dir;
    std::vector<std::string> notes;
    ASSERT_EQ(seamwalk::symbols::write(dir.path() + "/g.nl", Form::nl, {cpu(0x10, "frame"), cpu(0xE1F8, "LoadFiles")},
                                       prg_alone, notes),
              0);
    EXPECT_EQ(dir.read("g.ram.nl"), kit::test::crlf("$0010#frame#\n"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "the name LoadFiles at $E1F8 lies in no bank of the game file, and is left out of the name lists");
}

// Where the name lists are not named after an iNES game file, the names
// FCEUX looks for beside it are told; for a file that is no iNES ROM, none.
struct FceuxRow {
    std::string name;
    std::string path;  // as given to write
    GameFile game;
    std::vector<std::string> notes = {};
};
void PrintTo(const FceuxRow& r, std::ostream* os) { *os << r.name; }

const std::vector<FceuxRow> fceux_rows = {
    {.name = "another_name",
     .path = "croom.nl",
     .game = {.prg_offset = 16, .path = "roms/croom.nes"},
     .notes = {"FCEUX looks for the names of roms/croom.nes in roms/croom.nes.ram.nl, roms/croom.nes.0.nl and "
               "roms/croom.nes.2.nl, not in the files written"}},
    {.name = "ending_in_capitals",
     .path = "out/croom.NL",
     .game = {.prg_offset = 16, .path = "croom.nes"},
     .notes = {"FCEUX looks for the names of croom.nes in croom.nes.ram.nl, croom.nes.0.nl and croom.nes.2.nl, not in "
               "the files written"}},
    {.name = "the_game_file_s_name", .path = "roms/croom.nes.nl", .game = {.prg_offset = 16, .path = "roms/croom.nes"}},
    {.name = "no_ines_rom", .path = "croom.nl", .game = {.prg_offset = 0, .path = "croom.prg"}},
};

class SymbolsFceuxNames : public ::testing::TestWithParam<FceuxRow> {};

TEST_P(SymbolsFceuxNames, Row) {
    const FceuxRow& r = GetParam();
    std::vector<std::string> notes;
    seamwalk::symbols::outputs(r.path, Form::nl,
                               {cpu(0x10, "frame"), rom(16 + 0x10, 0x8010, "Table"), rom(16 + 0x8000, 0xC000, "Reset")},
                               r.game, notes);
    EXPECT_EQ(notes, r.notes);
}

INSTANTIATE_TEST_SUITE_P(Rows, SymbolsFceuxNames, ::testing::ValuesIn(fceux_rows), kit::test::RowName{});

// Bytes of the game file's header are no PRG ROM: told, not written.
TEST(SymbolsWrite, MlbLeavesOutTheHeader) {
    const kit::test::ScratchDir dir;
    std::vector<std::string> notes;
    ASSERT_EQ(seamwalk::symbols::write(dir.path() + "/g.mlb", Form::mlb, {rom(4, 0, "Units"), rom(16, 0, "Reset")},
                                       ines, notes),
              0);
    EXPECT_EQ(dir.read("g.mlb"), kit::test::crlf("NesPrgRom:0000:Reset\n"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "the name Units at offset 4 lies in the game file's header, and is left out of the label file");
}

// Written whole or not at all: where one file cannot be made, none is
// replaced.
TEST(SymbolsWrite, NoneReplacedWhenOneFails) {
    const kit::test::ScratchDir dir;
    dir.write("g.ram.nl", "old\r\n");
    std::vector<std::string> notes;
    // The bank's file cannot be made: a directory has its name.
    std::filesystem::create_directory(dir.path() + "/g.0.nl");
    EXPECT_NE(seamwalk::symbols::write(dir.path() + "/g.nl", Form::nl, {cpu(0x10, "frame"), rom(0x10, 0x8010, "Table")},
                                       prg_alone, notes),
              0);
    EXPECT_EQ(dir.read("g.ram.nl"), "old\r\n");
}

}  // namespace
