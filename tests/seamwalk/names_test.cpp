// seamwalk with --symbols and --write-symbols: the names of debuggers' files
// on the items and as equates, their refusals, and the files written back.

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "seamwalk/seamwalk.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"
#include "tests/seamwalk/calls.h"

namespace {

using kit::test::bytes;
using kit::test::Case;
using kit::test::crlf;
using kit::test::File;
using kit::test::Report;

const kit::test::Core core = seamwalk::run;

using seamwalk_test::ca65_head;
using seamwalk_test::with;

std::vector<std::string> walk(const std::string& game_start, const std::string& count, const std::string& mode,
                              const std::string& org) {
    return {"rom.bin", game_start, "rom.cdl", "0", count, "out.asm", mode, org};
}

// The console of a run that read the names files `loaded` (and told
// `read_notes` of them), then the notes of the walk and the close.
std::string console(const std::vector<std::string>& loaded, const std::string& read_notes,
                    const std::string& walk_notes, const std::string& count) {
    std::string text = "Loaded rom.bin\nLoaded rom.cdl\n";
    for (const std::string& file : loaded) text += "Loaded " + file + "\n";
    return text + read_notes + "Writing out.asm\nWorking...\n" + walk_notes + "Finished!  " + count + " bytes read!\n";
}

// The usage with the options, as --help gives it (and seamwalk_test checks).
const std::string option_usage = [] {
    std::FILE* f = kit::test::platform::temporary_file();
    const char* help[] = {"--help"};
    if (!f || seamwalk::run(help, f, f) != 0) return std::string("no usage");
    std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text;
}();

// An iNES ROM, its code at $8000: a store to RAM, a read inside a buffer,
// a call, a jump to itself, a register read.
const std::string ines_rom =
    std::string("NES\x1A\x01\x00\x00\x00", 8) + std::string(8, '\0') +
    bytes({0xA9, 0x01, 0x8D, 0x00, 0x02, 0xAD, 0x05, 0x03, 0x20, 0x0E, 0x80, 0x4C, 0x0B, 0x80, 0xAD, 0x02, 0x20, 0x60});
const std::string ines_cdl = bytes({1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1});

// Every line form of a label file: PRG ROM offsets (counted after the
// header), RAM, a range, a CPU address, a memory type left out, a name
// inside an instruction, a comment of two lines.
const std::string ines_mlb =
    "NesPrgRom:0000:start\r\nNesPrgRom:000E:sub:called once\\nand again\r\nNesInternalRam:0200:counter:the "
    "counter\r\nNesInternalRam:0300-030F:buffer\r\nNesMemory:2002:status\r\nNesChrRom:0000:tiles\r\n"
    "NesPrgRom:0001:inside\r\n";

const std::string ines_source =
    ca65_head + crlf(
                    "counter = $0200 ; the counter\nbuffer = $0300\nstatus = $2002\n\n\t.org $8000\n\n"
                    "start:\n\tlda #$01\n\tsta counter\n\tlda buffer+5\n\tjsr sub\nL800B:\n\tjmp L800B\n\n"
                    "sub:\t; called once\n\t; and again\n\tlda status\n\trts\n\n");

const std::string ines_console =
    console({"n.mlb"}, "n.mlb:6: the memory type NesChrRom is left out\n",
            "n.mlb:7: the name inside for $8001 falls on no item's first byte, and is left out\n", "12");

const std::vector<File> ines_files = {{"rom.bin", ines_rom}, {"rom.cdl", ines_cdl}, {"n.mlb", ines_mlb}};

// An FDS program file, loaded at $6000: a call, and a store to RAM.
const std::vector<File> fds_files = {{"rom.bin", bytes({0x20, 0x04, 0x60, 0x60, 0x8D, 0x00, 0x02, 0x60})},
                                     {"rom.cdl", bytes({1, 0, 0, 1, 1, 0, 0, 1})},
                                     {"f.mlb", "NesWorkRam:0004:sub\nNesInternalRam:0200:flag\n"}};
const std::string fds_source =
    ca65_head + crlf("flag = $0200\n\n\t.org $6000\n\n\tjsr sub\n\trts\n\nsub:\n\tsta flag\n\trts\n\n");

// A PRG ROM alone, walked from its first byte.
const std::string prg_rom = bytes({0xAD, 0x00, 0x03, 0x60});
const std::string prg_cdl = bytes({1, 0, 0, 1});

// From $FFF0: code and the vectors, as in the vector rows of seamwalk_test.
const std::vector<File> vector_table = {
    {"rom.bin", bytes({0x78, 0xEA, 0x4C, 0xF1, 0xFF, 0, 0, 0, 0, 0, 0xF1, 0xFF, 0xF0, 0xFF, 0xF2, 0xFF})},
    {"rom.cdl", bytes({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
    {"p.txt", "start = $FFF0\nwait = $FFF1\n"}};

// A register stored and read, with --hardware nes.
const std::vector<File> registers = {{"rom.bin", bytes({0x8D, 0x00, 0x20, 0xAD, 0x16, 0x40})},
                                     {"rom.cdl", bytes({1, 0, 0, 1, 0, 0})},
                                     {"p.txt", "pad = $4016\nPPUCTRL = $2000\n"}};

const std::string nes_names_with_pad = crlf(
    "PPUCTRL = $2000\nPPUMASK = $2001\nPPUSTATUS = $2002\nOAMADDR = $2003\nOAMDATA = $2004\nPPUSCROLL = $2005\n"
    "PPUADDR = $2006\nPPUDATA = $2007\nSQ1_VOL = $4000\nSQ1_SWEEP = $4001\nSQ1_LO = $4002\nSQ1_HI = $4003\n"
    "SQ2_VOL = $4004\nSQ2_SWEEP = $4005\nSQ2_LO = $4006\nSQ2_HI = $4007\nTRI_LINEAR = $4008\nTRI_LO = $400a\n"
    "TRI_HI = $400b\nNOISE_VOL = $400c\nNOISE_LO = $400e\nNOISE_HI = $400f\nDMC_FREQ = $4010\nDMC_RAW = $4011\n"
    "DMC_START = $4012\nDMC_LEN = $4013\nOAMDMA = $4014\nSND_CHN = $4015\npad = $4016\nJOY2 = $4017\nAPU_FRAME = "
    "$4017\n\n");

// A names file refused: the message, and the out-file as it was.
Case refused(const std::string& name, const std::string& text, const std::string& message,
             const std::string& file = "p.txt") {
    return {.name = name,
            .args = with({"--syntax", "ca65", "--labels", "--symbols", file}, walk("0", "4", "n", "8000")),
            .files = {{"rom.bin", prg_rom}, {"rom.cdl", prg_cdl}, {file, text}, {"out.asm", "kept"}},
            .exit_code = 1,
            .out = "Loaded rom.bin\nLoaded rom.cdl\nLoaded " + file + "\n",
            .reports = {Report::line(message + "\n")},
            .expect = {{"out.asm", "kept"}}};
}

const std::vector<Case> cases = [] {
    std::vector<Case> rows = {
        {.name = "mlb_every_line_form",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "n.mlb"}, walk("10", "12", "n", "8000")),
         .files = ines_files,
         .exit_code = 0,
         .out = ines_console,
         .expect = {{"out.asm", ines_source}}},
        {.name = "mlb_written",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "n.mlb", "--write-symbols", "out.mlb"},
                      walk("10", "12", "n", "8000")),
         .files = ines_files,
         .exit_code = 0,
         .out = console({"n.mlb"}, "n.mlb:6: the memory type NesChrRom is left out\n",
                        "Writing out.mlb\nn.mlb:7: the name inside for $8001 falls on no item's first byte, and is "
                        "left out\n",
                        "12"),
         .expect = {{"out.asm", ines_source},
                    {"out.mlb", crlf("NesInternalRam:0200:counter:the counter\nNesInternalRam:0300-030F:buffer\n"
                                     "NesMemory:2002:status\nNesPrgRom:0000:start\nNesPrgRom:000B:L800B\n"
                                     "NesPrgRom:000E:sub:called once\\nand again\n")}}},
        // FCEUX's: RAM below $8000, each bank's names in a file of its own.
        {.name = "nl_written",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "n.mlb", "--write-symbols", "game.nes.nl"},
                      walk("10", "12", "n", "8000")),
         .files = ines_files,
         .exit_code = 0,
         .out = console({"n.mlb"}, "n.mlb:6: the memory type NesChrRom is left out\n",
                        "Writing game.nes.ram.nl\nWriting game.nes.0.nl\nthe name buffer names 16 bytes, of which "
                        "game.nes.nl holds the first alone\nFCEUX looks for the names of rom.bin in rom.bin.ram.nl "
                        "and rom.bin.0.nl, not in the files written\nn.mlb:7: the name inside for $8001 falls on no "
                        "item's first byte, and is left out\n",
                        "12"),
         .expect = {{"out.asm", ines_source},
                    {"game.nes.ram.nl", crlf("$0200#counter#the counter\n$0300#buffer#\n$2002#status#\n")},
                    {"game.nes.0.nl", crlf("$8000#start#\n$800B#L800B#\n$800E#sub#called once\n\\and again\n")}},
         .absent = {"game.nes.nl"}},
        // Named after the game file, as FCEUX loads them: nothing to tell.
        {.name = "nl_written_for_the_game_file",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "n.mlb", "--write-symbols", "rom.bin.nl"},
                      walk("10", "12", "n", "8000")),
         .files = ines_files,
         .exit_code = 0,
         .out = console({"n.mlb"}, "n.mlb:6: the memory type NesChrRom is left out\n",
                        "Writing rom.bin.ram.nl\nWriting rom.bin.0.nl\nthe name buffer names 16 bytes, of which "
                        "rom.bin.nl holds the first alone\nn.mlb:7: the name inside for $8001 falls on no item's "
                        "first byte, and is left out\n",
                        "12"),
         .expect = {{"out.asm", ines_source},
                    {"rom.bin.ram.nl", crlf("$0200#counter#the counter\n$0300#buffer#\n$2002#status#\n")},
                    {"rom.bin.0.nl", crlf("$8000#start#\n$800B#L800B#\n$800E#sub#called once\n\\and again\n")}},
         .absent = {"rom.bin.nl"}},
        {.name = "plain_written",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "n.mlb", "--write-symbols", "names.inc"},
                      walk("10", "12", "n", "8000")),
         .files = ines_files,
         .exit_code = 0,
         .out = console({"n.mlb"}, "n.mlb:6: the memory type NesChrRom is left out\n",
                        "Writing names.inc\nthe name buffer names 16 bytes, of which names.inc holds the first "
                        "alone\nthe comment of sub has lines after its first, which names.inc leaves out\nn.mlb:7: the "
                        "name inside for $8001 falls on no item's first byte, and is left out\n",
                        "12"),
         .expect = {{"out.asm", ines_source},
                    {"names.inc", crlf("counter = $0200 ; the counter\nbuffer = $0300\nstatus = $2002\n"
                                       "start = $8000\nL800B = $800B\nsub = $800E ; called once\n")}}},
        // An FDS program runs from RAM: its names are CPU addresses.
        {.name = "fds_program",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "f.mlb", "--write-symbols", "out.mlb"},
                      walk("0", "8", "n", "6000")),
         .files = fds_files,
         .exit_code = 0,
         .out = console({"f.mlb"}, "", "Writing out.mlb\n", "8"),
         .expect = {{"out.asm", fds_source}, {"out.mlb", crlf("NesInternalRam:0200:flag\nNesWorkRam:0004:sub\n")}}},
        // The walk from the file's first byte keeps the bytes read for the
        // head. A later file's name wins, for a byte or of a name.
        {.name = "later_file_wins",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "a.txt", "--symbols", "b.nl"},
                      walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom},
                   {"rom.cdl", prg_cdl},
                   {"a.txt", "first = $8000\nram = $0200\n"},
                   {"b.nl", "$8000#second#\n$0300#ram#\n"}},
         .exit_code = 0,
         .out = console({"a.txt", "b.nl"},
                        "b.nl:1: the name second for $8000 wins over first of a.txt:1\n"
                        "b.nl:2: the name ram for $0300 wins over the same name for $0200 of a.txt:2\n",
                        "", "4"),
         .expect = {{"out.asm", ca65_head + crlf("ram = $0300\n\n\t.org $8000\n\nsecond:\n\tlda ram\n\trts\n\n")}}},
        // A game file's offset and a CPU address that name one byte meet
        // only once the range places them: the later file still wins.
        {.name = "offset_and_address_of_one_byte",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "a.mlb", "--symbols", "b.txt"},
                      walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom},
                   {"rom.cdl", prg_cdl},
                   {"a.mlb", "NesPrgRom:0000:first\n"},
                   {"b.txt", "second = $8000\n"}},
         .exit_code = 0,
         .out = console({"a.mlb", "b.txt"}, "",
                        "b.txt:1: the name second wins over first of a.mlb:1, which names the same byte\n", "4"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\nsecond:\n\tlda $0300\n\trts\n\n")}}},
        // A comment with no name is left out, in the first file and in a
        // later one, whose names after it still meet the earlier ones.
        {.name = "comments_alone",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "a.mlb", "--symbols", "b.mlb"},
                      walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom},
                   {"rom.cdl", prg_cdl},
                   {"a.mlb", "NesMemory:8001::a comment\nNesMemory:8000:first\n"},
                   {"b.mlb", "NesMemory:0300::a comment\nNesInternalRam:0300:ram\nNesMemory:8000:second\n"}},
         .exit_code = 0,
         .out = console({"a.mlb"},
                        "a.mlb:1: a comment with no name is left out\n"
                        "Loaded b.mlb\n"
                        "b.mlb:1: a comment with no name is left out\n"
                        "b.mlb:3: the name second for $8000 wins over first of a.mlb:2\n",
                        "", "4"),
         .expect = {{"out.asm", ca65_head + crlf("ram = $0300\n\n\t.org $8000\n\nsecond:\n\tlda ram\n\trts\n\n")}}},
        // A third file wins over the second, whose names had won over the
        // first's: each note names the one it replaces.
        {.name = "third_file_wins_over_the_second",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "a.txt", "--symbols", "b.nl", "--symbols", "c.txt"},
                      walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom},
                   {"rom.cdl", prg_cdl},
                   {"a.txt", "first = $8000\nram = $0200\n"},
                   {"b.nl", "$8000#second#\n$0300#ram#\n"},
                   {"c.txt", "third = $8000\nram = $0400\n"}},
         .exit_code = 0,
         .out = console({"a.txt", "b.nl"},
                        "b.nl:1: the name second for $8000 wins over first of a.txt:1\n"
                        "b.nl:2: the name ram for $0300 wins over the same name for $0200 of a.txt:2\n"
                        "Loaded c.txt\n"
                        "c.txt:1: the name third for $8000 wins over second of b.nl:1\n"
                        "c.txt:2: the name ram for $0400 wins over the same name for $0300 of b.nl:2\n",
                        "", "4"),
         .expect = {{"out.asm", ca65_head + crlf("ram = $0400\n\n\t.org $8000\n\nthird:\n\tlda $0300\n\trts\n\n")}}},
        // A user's names win over the vectors' and the machine's.
        {.name = "over_vector_names",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "p.txt"}, walk("0", "10", "n", "FFF0")),
         .files = vector_table,
         .exit_code = 0,
         .out = console({"p.txt"}, "", "", "10"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $fff0\n\nstart:\n\tsei\nwait:\n\tnop\nirq:\n"
                                                 "\tjmp wait\n\n\t.res $fffa-*, $00\n\t.word wait\n"
                                                 "\t.word start\n\t.word irq\n")}}},
        {.name = "over_hardware_names",
         .args = with({"--syntax", "ca65", "--labels", "--hardware", "nes", "--symbols", "p.txt"},
                      walk("0", "6", "n", "8000")),
         .files = registers,
         .exit_code = 0,
         .out = console({"p.txt"}, "", "", "6"),
         .expect = {{"out.asm", ca65_head + nes_names_with_pad + crlf("\t.org $8000\n\n\tsta PPUCTRL\n\tlda pad\n")}}},
        // A user's name for $4017 is its name for reads and writes alike.
        {.name = "over_both_names_of_4017",
         .args = with({"--syntax", "ca65", "--labels", "--hardware", "nes", "--symbols", "p.txt"},
                      walk("0", "6", "n", "8000")),
         .files = {{"rom.bin", bytes({0x8D, 0x17, 0x40, 0xAD, 0x17, 0x40})},
                   {"rom.cdl", bytes({1, 0, 0, 1, 0, 0})},
                   {"p.txt", "pad2 = $4017\n"}},
         .exit_code = 0,
         .out = console({"p.txt"}, "", "", "6"),
         .expect = {{"out.asm", ca65_head + nes_names_with_pad.substr(0, nes_names_with_pad.find("pad = ")) +
                                    crlf("JOY1 = $4016\npad2 = $4017\n\n\t.org $8000\n\n\tsta pad2\n\tlda pad2\n")}}},
        // Zero-page operands name RAM too, an immediate value never; one
        // with no name stays a number, in the syntax's letters, as do the
        // other operands, whose texts come from the same tables then.
        {.name = "zero_page",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "z.mlb"}, walk("0", "16", "n", "8000")),
         .files = {{"rom.bin", bytes({0x85, 0x10, 0xB1, 0x10, 0xA5, 0x11, 0xA9, 0x10, 0xA5, 0xEA, 0xAD,
                                      0xCD, 0xAB, 0xAD, 0x10, 0x00, 0x0A, 0xD0, 0x80, 0x4C, 0x0F, 0x00})},
                   {"rom.cdl", bytes({1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1, 0, 0})},
                   {"z.mlb", "NesInternalRam:0010-0011:ptr\n"}},
         .exit_code = 0,
         .out = console({"z.mlb"}, "", "", "16"),
         .expect = {{"out.asm", ca65_head + crlf("ptr = $10\n\n\t.org $8000\n\n\tsta ptr\n\tlda (ptr),y\n"
                                                 "\tlda ptr+1\n\tlda #$10\n\tlda $ea\n\tlda $abcd\n\tlda a:ptr\n"
                                                 "\tasl\n\tbne $7f93\n\tjmp $000f\n\n")}}},
        // Names of any length, on both sides of the sixteen bytes the
        // writer copies at once.
        {.name = "long_names",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "z.mlb"}, walk("0", "6", "n", "8000")),
         .files = {{"rom.bin", bytes({0x85, 0x10, 0xA5, 0x20, 0xA5, 0x21})},
                   {"rom.cdl", bytes({1, 0, 1, 0, 1, 0})},
                   {"z.mlb",
                    "NesInternalRam:0010:name_of_sixteen1\n"
                    "NesInternalRam:0020-0021:a_name_much_longer_than_sixteen\n"}},
         .exit_code = 0,
         .out = console({"z.mlb"}, "", "", "6"),
         .expect = {{"out.asm", ca65_head + crlf("name_of_sixteen1 = $10\na_name_much_longer_than_sixteen = $20\n\n"
                                                 "\t.org $8000\n\n\tsta name_of_sixteen1\n"
                                                 "\tlda a_name_much_longer_than_sixteen\n"
                                                 "\tlda a_name_much_longer_than_sixteen+1\n")}}},
        refused("leading_digit", "1up = $0200\n", "p.txt:1: the name 1up begins with a digit"),
        refused("reserved_word", "ok = $0200\r\n\r\ny = $0201\r\n",
                "p.txt:3: the name y is a register's, which ca65 reserves"),
        refused("outside_the_characters", "bad.name = $0200\n",
                "p.txt:1: the name bad.name holds a character outside [A-Za-z0-9_@]"),
        refused("two_names_one_address", "one = $0200\ntwo = $0200\n",
                "p.txt:2: two names for one address: two, and one on line 1"),
        refused("one_name_two_addresses", "one = $0200\none = $0201\n",
                "p.txt:2: the name one is given to two addresses, here and on line 1"),
        refused("unparsable", "one = $0200\nhello\n", "p.txt:2: not a line name = $ADDR"),
        // Mesen before version 2 wrote a letter for the memory type.
        refused("mesen_letter_unknown", "R:0200:counter\r\nX:0000:other\r\n",
                "n.mlb:2: the memory type X is none of Mesen's letters P, R, S, W and G", "n.mlb"),
        {.name = "symbols_without_labels",
         .args = with({"--syntax", "ca65", "--symbols", "p.txt"}, walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom}, {"rom.cdl", prg_cdl}, {"p.txt", "one = $0200\n"}},
         .exit_code = 1,
         .out = option_usage + "Option --symbols needs --labels!\n",
         .absent = {"out.asm"}},
        {.name = "write_symbols_with_listing",
         .args = with({"--syntax", "ca65", "--labels", "--write-symbols", "o.mlb"}, walk("0", "4", "y", "8000")),
         .files = {{"rom.bin", prg_rom}, {"rom.cdl", prg_cdl}, {"out.asm", "kept"}},
         .exit_code = 1,
         .out = option_usage + "A listing (print-addr y) takes neither --syntax nor --labels!\n",
         .expect = {{"out.asm", "kept"}},
         .absent = {"o.mlb"}},
        {.name = "symbols_missing",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "none.mlb"}, walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom}, {"rom.cdl", prg_cdl}, {"out.asm", "kept"}},
         .exit_code = 2,
         .out = "Loaded rom.bin\nLoaded rom.cdl\n",
         .reports = {{"Error opening file!\n", ENOENT}},
         .expect = {{"out.asm", "kept"}}},
        // A names file that fails as it is read ends the run before the
        // out-file is touched.
        {.name = "symbols_read_error",
         .args = with({"--syntax", "ca65", "--labels", "--symbols", "/proc/self/mem"}, walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom}, {"rom.cdl", prg_cdl}, {"out.asm", "kept"}},
         .exit_code = 4,
         .out = "Loaded rom.bin\nLoaded rom.cdl\nLoaded /proc/self/mem\n",
         .reports = {{"Error reading file!\n", EIO}},
         .expect = {{"out.asm", "kept"}}},
        // Nothing is replaced when a names file cannot be written.
        {.name = "write_symbols_unwritable",
         .args = with({"--syntax", "ca65", "--labels", "--write-symbols", "none/o.mlb"}, walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom}, {"rom.cdl", prg_cdl}, {"out.asm", "kept"}},
         .exit_code = 2,
         .out = "Loaded rom.bin\nLoaded rom.cdl\nWriting out.asm\nWorking...\nWriting none/o.mlb\n",
         .reports = {{"Error opening file!\n", ENOENT}},
         .expect = {{"out.asm", "kept"}}},
        {.name = "write_symbols_over_the_game",
         .args = with({"--syntax", "ca65", "--labels", "--write-symbols", "rom.bin"}, walk("0", "4", "n", "8000")),
         .files = {{"rom.bin", prg_rom}, {"rom.cdl", prg_cdl}, {"out.asm", "kept"}},
         .exit_code = 2,
         .out = "Loaded rom.bin\nLoaded rom.cdl\nWriting out.asm\nWorking...\n",
         .reports = {{"Error opening file!\n", EINVAL}},
         .expect = {{"out.asm", "kept"}, {"rom.bin", prg_rom}}},
    };
    return rows;
}();

KIT_CASES(SeamwalkNames, core, cases);

// Names written, read back, give the same source: each form, for an iNES
// ROM with the machine's names and for an FDS program.
struct Trip {
    std::string name;
    std::vector<File> files;
    std::vector<std::string> options;  // besides the names'
    std::vector<std::string> walk;
    std::string written;            // --write-symbols
    std::vector<std::string> read;  // the files it gave
};

class SeamwalkRoundTrip : public testing::TestWithParam<Trip> {};

int run_in(const kit::test::ScratchDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> full;
    for (const std::string& a : args) {
        const bool file = a.find('.') != std::string::npos || a == "rom.bin";
        full.push_back(file ? dir.path() + "/" + a : a);
    }
    std::vector<const char*> argv;
    for (const std::string& a : full) argv.push_back(a.c_str());
    std::FILE* console_file = kit::test::platform::temporary_file();
    if (!console_file) return -1;
    const int code = seamwalk::run(argv, console_file, console_file);
    std::fclose(console_file);
    return code;
}

TEST_P(SeamwalkRoundTrip, Row) {
    const Trip& t = GetParam();
    const kit::test::ScratchDir dir;
    for (const File& f : t.files) dir.write(f.path, f.bytes);
    std::vector<std::string> first = t.options;
    first.insert(first.end(), {"--symbols", t.files[2].path, "--write-symbols", t.written});
    first.insert(first.end(), t.walk.begin(), t.walk.end());
    ASSERT_EQ(run_in(dir, first), 0);
    const std::string source = dir.read("out.asm");
    std::vector<std::string> second = t.options;
    for (const std::string& file : t.read) second.insert(second.end(), {"--symbols", file});
    second.insert(second.end(), t.walk.begin(), t.walk.end());
    ASSERT_EQ(run_in(dir, second), 0);
    EXPECT_EQ(dir.read("out.asm"), source);
}

const std::vector<std::string> ines_walk = {"rom.bin", "10", "rom.cdl", "0", "12", "out.asm", "n", "8000"};
const std::vector<std::string> fds_walk = {"rom.bin", "0", "rom.cdl", "0", "8", "out.asm", "n", "6000"};
// The label file without its range, which only Mesen's form holds.
const std::vector<File> ines_trip = {
    {"rom.bin", ines_rom},
    {"rom.cdl", ines_cdl},
    {"n.mlb",
     "NesPrgRom:0000:start\nNesPrgRom:000E:sub:called once\\nand again\nNesInternalRam:0200:counter:the "
     "counter\nNesInternalRam:0300:buffer\n"}};
// A plain list holds one line of a comment.
std::vector<File> ines_trip_plain = {
    ines_trip[0], ines_trip[1], {"n.mlb", "NesPrgRom:000E:sub:called once\nNesInternalRam:0200:counter\n"}};
const std::vector<std::string> ines_options = {"--syntax", "ca65", "--labels", "--hardware", "nes"};
const std::vector<std::string> fds_options = {"--syntax", "acme", "--labels", "--hardware", "fds"};

INSTANTIATE_TEST_SUITE_P(
    Rows, SeamwalkRoundTrip,
    testing::Values(Trip{"ines_mlb", ines_files, ines_options, ines_walk, "w.mlb", {"w.mlb"}},
                    Trip{"ines_nl", ines_trip, ines_options, ines_walk, "w.nl", {"w.ram.nl", "w.0.nl"}},
                    Trip{"ines_plain", ines_trip_plain, ines_options, ines_walk, "w.inc", {"w.inc"}},
                    Trip{"fds_mlb", fds_files, fds_options, fds_walk, "w.mlb", {"w.mlb"}},
                    Trip{"fds_nl", fds_files, fds_options, fds_walk, "w.nl", {"w.ram.nl"}},
                    Trip{"fds_plain", fds_files, fds_options, fds_walk, "w.inc", {"w.inc"}}),
    [](const testing::TestParamInfo<Trip>& info) { return info.param.name; });

}  // namespace
