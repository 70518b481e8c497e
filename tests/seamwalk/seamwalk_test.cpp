// seamwalk as a whole program: each row a command line, the files it finds,
// and what it must print and leave behind.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.h"
#include "seamwalk.h"

namespace {

using kit::test::bytes;
using kit::test::Case;
using kit::test::File;

const kit::test::Core core = seamwalk::run;

const std::string usage =
    "seamwalk <game-file> <game-startaddr> <cdl-file> <cdl-startaddr> <# bytes> <out-file> <print-addr> <org>\n";

using kit::test::crlf;

// What a run that opened all three files prints before its first notice.
std::string opened(const std::string& game = "rom.bin", const std::string& cdl = "rom.cdl",
                   const std::string& out = "out.asm") {
    return "Loaded " + game + "\nLoaded " + cdl + "\nWriting " + out + "\nWorking...\n";
}

std::string finished(const std::string& count) { return "Finished!  " + count + " bytes read!\n"; }

std::vector<File> inputs(const std::string& rom, const std::string& cdl) {
    return {{"rom.bin", rom}, {"rom.cdl", cdl}};
}

// The usual command line over rom.bin and rom.cdl, writing out.asm.
std::vector<std::string> walk(const std::string& game_start, const std::string& cdl_start, const std::string& count,
                              const std::string& mode, const std::string& org) {
    return {"rom.bin", game_start, "rom.cdl", cdl_start, count, "out.asm", mode, org};
}

// The worked example: the walk starts 10 bytes into the ROM and at the start
// of the log.
const std::string example_rom = std::string(0x10, '\xEE') + bytes({0x78, 0xA9, 0x10, 0xD0, 0xFC, 0x60, 0x34, 0x12, 0xFF, 0x02});
const std::string example_cdl = bytes({0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x80, 0x80, 0x02, 0x01});

// One instruction, for rows about the command line rather than the decoding.
const std::vector<File> nop = inputs(bytes({0xEA}), bytes({0x01}));


// Items of every size, repeated over more than one read block of either
// input, the log one byte out of step with the ROM, so that items straddle
// the blocks' edges every way.
struct Long {
    std::string rom, cdl, listing;
};
const Long long_walk = [] {
    Long l;
    l.cdl = bytes({0x55});
    char prefix[16];
    for (int at = 0; at < 0x10300; at += 7) {
        l.rom += bytes({0xAD, 0x34, 0x12, 0x34, 0x12, 0x0F, 0xEA});
        l.cdl += bytes({0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01});
        const int starts[] = {at, at + 3, at + 5, at + 6};
        const char* texts[] = {"LDA $1234", ".WORD $1234", ".BYTE $0F", "NOP"};
        for (int i = 0; i < 4; ++i) {
            std::snprintf(prefix, sizeof prefix, "$%06X:\t", starts[i]);
            l.listing += crlf(prefix + std::string(texts[i]) + "\n");
        }
    }
    return l;
}();

const std::vector<Case> cases = [] {
    return std::vector<Case>{
        // The worked example, byte for byte in both modes.
        {"example_source", walk("10", "0", "A", "n", "8000"), inputs(example_rom, example_cdl), 0,
         opened() + "bad opcode at 8009!\n" + finished("A"), {},
         {{"out.asm", crlf("\t$ = $8000\n\n"
                           "\tsei\n\tlda #$10\n\tbne $8001\n\trts\n\n"
                           "\t.word $1234\n\t.byte $ff\n\tbad op\n\n")}}},
        {"example_listing", walk("10", "0", "A", "y", "8000"), inputs(example_rom, example_cdl), 0,
         opened() + "bad opcode at 8009!\n" + finished("A"), {},
         {{"out.asm", crlf("$008000:\tSEI\n$008001:\tLDA #$10\n$008003:\tBNE $8001\n$008005:\tRTS\n\n"
                           "$008006:\t.WORD $1234\n$008008:\t.BYTE $FF\n$008009:\tBAD OP\n\n")}}},

        // Argument count.
        {"no_arguments", {}, {}, 0, usage, {}},
        {"seven_arguments", {"a", "b", "c", "d", "e", "f", "g"}, {}, 0, usage, {}},
        {"nine_arguments", std::vector<std::string>(9, "x"), {}, 1, usage + "Too many arguments!\n", {}},

        // Files that cannot be opened, each closing what is open already.
        {"game_missing", walk("0", "0", "1", "y", "0"), {{"rom.cdl", bytes({1})}}, 2, "", {"Error opening file!\n"},
         {}, {"out.asm"}},
        {"cdl_missing", walk("0", "0", "1", "y", "0"), {{"rom.bin", bytes({0xEA})}}, 2, "Loaded rom.bin\n",
         {"Error opening file!\n"}, {}, {"out.asm"}},
        {"out_in_missing_directory",
         {"rom.bin", "0", "rom.cdl", "0", "1", "none/out.asm", "y", "0"}, nop, 2,
         "Loaded rom.bin\nLoaded rom.cdl\n", {"Error opening file!\n"}},
        {"game_is_directory", {"dir", "0", "rom.cdl", "0", "1", "out.asm", "y", "0"}, nop, 2, "",
         {"Error opening file!\n"}, {}, {"out.asm"},
         [] { std::filesystem::create_directory("dir"); }},
        {"cdl_is_directory", {"rom.bin", "0", "dir", "0", "1", "out.asm", "y", "0"}, nop, 2, "Loaded rom.bin\n",
         {"Error opening file!\n"}, {}, {"out.asm"},
         [] { std::filesystem::create_directory("dir"); }},
        {"out_is_directory", {"rom.bin", "0", "rom.cdl", "0", "1", "dir", "y", "0"}, nop, 2,
         "Loaded rom.bin\nLoaded rom.cdl\n", {"Error opening file!\n"}, {},
         {}, [] { std::filesystem::create_directory("dir"); }},

        // An out-file that is one of the inputs is refused before it is emptied.
        {"out_is_game", {"rom.bin", "0", "rom.cdl", "0", "1", "rom.bin", "y", "0"}, nop, 2,
         "Loaded rom.bin\nLoaded rom.cdl\n", {"Error opening file!\n"}, nop},
        {"out_is_cdl", {"rom.bin", "0", "rom.cdl", "0", "1", "./rom.cdl", "y", "0"}, nop, 2,
         "Loaded rom.bin\nLoaded rom.cdl\n", {"Error opening file!\n"}, nop},
        {"out_links_to_game", {"rom.bin", "0", "rom.cdl", "0", "1", "alias.asm", "y", "0"}, nop, 2,
         "Loaded rom.bin\nLoaded rom.cdl\n", {"Error opening file!\n"}, nop, {},
         [] { std::filesystem::create_hard_link("rom.bin", "alias.asm"); }},

        // A write that fails is never a success, at the close or in mid-run
        // (more than one buffer of lines).
        {"out_full_at_close", {"rom.bin", "10", "rom.cdl", "0", "A", "/dev/full", "n", "8000"},
         inputs(example_rom, example_cdl), 3,
         opened("rom.bin", "rom.cdl", "/dev/full") + "bad opcode at 8009!\n", {"Error closing files!\n"}},
        {"out_full_midway", {"rom.bin", "0", "rom.cdl", "0", "2000", "full.asm", "y", "0"},
         inputs(std::string(0x2000, '\0'), std::string(0x2000, '\0')), 3,
         opened("rom.bin", "rom.cdl", "full.asm"), {"Error closing files!\n"}, {}, {},
         [] { std::filesystem::create_symlink("/dev/full", "full.asm"); }},

        // A read error is not the end of the input.
        {"game_read_error", {"/proc/self/mem", "0", "rom.cdl", "0", "1", "out.asm", "y", "8000"}, nop, 4,
         opened("/proc/self/mem"), {"Error reading file!\n"}, {{"out.asm", "$008000:"}}},
        {"cdl_read_error", {"rom.bin", "0", "/proc/self/mem", "0", "1", "out.asm", "n", "8000"}, nop, 4,
         opened("rom.bin", "/proc/self/mem"), {"Error reading file!\n"}, {{"out.asm", crlf("\t$ = $8000\n\n")}}},

        // The mode is chosen by a lower-case y alone, and an old out-file is emptied.
        {"mode_yes", walk("0", "0", "1", "yes", "8000"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("$008000:\tNOP\n")}}},
        {"mode_capital_y", walk("0", "0", "1", "Y", "8000"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("\t$ = $8000\n\n\tnop\n")}}},
        {"mode_x", walk("0", "0", "1", "x", "8000"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("\t$ = $8000\n\n\tnop\n")}}},
        {"mode_empty", walk("0", "0", "1", "", "8000"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("\t$ = $8000\n\n\tnop\n")}}},
        {"old_out_emptied", walk("0", "0", "1", "y", "8000"),
         {{"rom.bin", bytes({0xEA})}, {"rom.cdl", bytes({1})}, {"out.asm", "an old listing, longer than the new\r\n"}},
         0, opened() + finished("1"), {}, {{"out.asm", crlf("$008000:\tNOP\n")}}},

        // The byte count.
        {"count_zero_source", walk("0", "0", "0", "n", "8000"), nop, 0, opened() + finished("0"), {},
         {{"out.asm", crlf("\t$ = $8000\n\n")}}},
        {"count_zero_listing", walk("0", "0", "0", "y", "8000"), nop, 0, opened() + finished("0"), {},
         {{"out.asm", ""}}},
        {"count_negative", walk("0", "0", "80000000", "y", "8000"), nop, 0, opened() + finished("0"), {},
         {{"out.asm", ""}}},
        {"count_one_takes_whole_instruction", walk("0", "0", "1", "y", "8000"),
         inputs(bytes({0xAD, 0x34, 0x12, 0xEA}), bytes({1, 0, 0, 1})), 0, opened() + finished("3"), {},
         {{"out.asm", crlf("$008000:\tLDA $1234\n")}}},
        {"count_ends_on_word_start", walk("0", "0", "1", "y", "8000"),
         inputs(bytes({0x34, 0x12, 0xEA}), bytes({0x80, 0, 1})), 0, opened() + finished("2"), {},
         {{"out.asm", crlf("$008000:\t.WORD $1234\n")}}},

        // Origins: the digits are minimum widths, and a number reads as "%X".
        {"org_wide", walk("0", "0", "1", "n", "12345"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("\t$ = $12345\n\n\tnop\n")}}},
        {"org_prefix_grows", walk("0", "0", "2", "y", "FFFFFF"), inputs(bytes({0xEA, 0xEA}), bytes({1, 1})), 0,
         opened() + finished("2"), {}, {{"out.asm", crlf("$FFFFFF:\tNOP\n$1000000:\tNOP\n")}}},
        {"org_small", walk("0", "0", "1", "n", "12"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("\t$ = $0012\n\n\tnop\n")}}},
        {"org_0x", walk("0", "0", "1", "n", "0x80aB"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("\t$ = $80ab\n\n\tnop\n")}}},
        {"org_dollar", walk("0", "0", "1", "y", "$8000"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("$000000:\tNOP\n")}}},
        {"org_negative", walk("0", "0", "1", "n", "-1"), nop, 0, opened() + finished("1"), {},
         {{"out.asm", crlf("\t$ = $ffffffff\n\n\tnop\n")}}},
        {"branch_past_16_bits", walk("0", "0", "2", "y", "FFFE"), inputs(bytes({0xD0, 0x7F}), bytes({1, 0})), 0,
         opened() + finished("2"), {}, {{"out.asm", crlf("$00FFFE:\tBNE $1007F\n")}}},
        {"branch_below_zero", walk("0", "0", "2", "n", "0"), inputs(bytes({0xD0, 0x80}), bytes({1, 0})), 0,
         opened() + finished("2"), {}, {{"out.asm", crlf("\t$ = $0000\n\n\tbne $ffffff82\n")}}},

        // Positioning: the two offsets are independent, and print no address.
        {"offsets_apart", walk("3", "1", "3", "y", "C000"),
         inputs(bytes({0xEE, 0xEE, 0xEE, 0xA5, 0x12, 0x0F}), bytes({0xFF, 0x01, 0x00, 0x00})), 0,
         opened() + finished("3"), {}, {{"out.asm", crlf("$00C000:\tLDA $12\n$00C002:\t.BYTE $0F\n")}}},
        {"game_offset_past_end", walk("5", "0", "4", "y", "8000"), nop, 0, opened() + finished("0"), {},
         {{"out.asm", "$008000:"}}},
        {"negative_offset_reads_from_start", walk("-1", "FFFFFFFF", "1", "y", "8000"), nop, 0,
         opened() + finished("1"), {}, {{"out.asm", crlf("$008000:\tNOP\n")}}},

        // Inputs that end early: the walk stops, the run still finishes.
        {"cdl_shorter", walk("0", "0", "10", "y", "8000"), inputs(bytes({0xEA, 0xEA, 0xEA}), bytes({1, 1})), 0,
         opened() + finished("2"), {}, {{"out.asm", crlf("$008000:\tNOP\n$008001:\tNOP\n") + "$008002:"}}},
        {"cdl_ends_among_operands", walk("0", "0", "10", "y", "8000"),
         inputs(bytes({0xAD, 0x34, 0x12, 0xEA}), bytes({1})), 0, opened() + finished("3"), {},
         {{"out.asm", crlf("$008000:\tLDA $1234\n") + "$008003:"}}},
        {"game_ends_in_instruction", walk("0", "0", "10", "y", "8000"),
         inputs(bytes({0xEA, 0xAD, 0x34}), bytes({1, 1, 0, 0})), 0, opened() + finished("3"), {},
         {{"out.asm", crlf("$008000:\tNOP\n") + "$008001:"}}},
        {"game_ends_in_word", walk("0", "0", "10", "n", "8000"), inputs(bytes({0x12, 0x34}), bytes({0, 0x80, 0})), 0,
         opened() + finished("2"), {}, {{"out.asm", crlf("\t$ = $8000\n\n\t.byte $12\n")}}},

        // Flag bytes: bit 0 first, then bit 7; no other bit, and no flag of a
        // second byte, is looked at.
        {"flag_kinds", walk("0", "0", "20", "n", "8000"),
         inputs(bytes({0x0F, 0x0F, 0x0F, 0x0F, 0x12, 0x00, 0xF0, 0xA5, 0x34, 0x12, 0xEA, 0x0A, 0x00, 0x2A}),
                bytes({0x00, 0x02, 0x04, 0x7E, 0x80, 0x01, 0x82, 0x80, 0xFE, 0xFF, 0x01, 0x81, 0xFF, 0x01})),
         0, opened() + finished("E"), {},
         {{"out.asm", crlf("\t$ = $8000\n\n\t.byte $0f\n\t.byte $0f\n\t.byte $0f\n\t.byte $0f\n"
                           "\t.word $0012\n\t.word $a5f0\n\t.word $1234\n\tnop\n\tasl\n\tbrk\n\trol\n")}}},
        {"bad_opcodes_one_byte_each", walk("0", "0", "20", "y", "8000"),
         inputs(bytes({0x02, 0x80, 0x89, 0x9C, 0x9E, 0xEB, 0xFF, 0x0F}), bytes({1, 1, 1, 1, 1, 1, 1, 0})), 0,
         opened() +
             "bad opcode at 8000!\nbad opcode at 8001!\nbad opcode at 8002!\nbad opcode at 8003!\n"
             "bad opcode at 8004!\nbad opcode at 8005!\nbad opcode at 8006!\n" + finished("8"),
         {},
         {{"out.asm", crlf("$008000:\tBAD OP\n\n$008001:\tBAD OP\n\n$008002:\tBAD OP\n\n$008003:\tBAD OP\n\n"
                           "$008004:\tBAD OP\n\n$008005:\tBAD OP\n\n$008006:\tBAD OP\n\n$008007:\t.BYTE $0F\n") +
                               "$008008:"}}},
        {"run_enders_and_not", walk("0", "0", "20", "y", "8000"),
         inputs(bytes({0x20, 0x00, 0xC0, 0x4C, 0x00, 0xC0, 0x6C, 0xFC, 0xFF, 0x40, 0xF0, 0x00, 0x00}),
                bytes({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1})),
         0, opened() + finished("D"), {},
         {{"out.asm", crlf("$008000:\tJSR $C000\n$008003:\tJMP $C000\n\n$008006:\tJMP ($FFFC)\n\n$008009:\tRTI\n\n"
                           "$00800A:\tBEQ $800C\n$00800C:\tBRK\n") +
                               "$00800D:"}}},
        {"long_walk", walk("0", "1", "10300", "y", "0"), inputs(long_walk.rom, long_walk.cdl), 0,
         opened() + finished("10300"), {}, {{"out.asm", long_walk.listing}}},
    };
}();

KIT_CASES(Seamwalk, core, cases);

}  // namespace
