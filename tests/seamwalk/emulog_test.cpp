// seamwalk over the code/data logs that emulators write: each row a log
// laid out as one emulator lays it out, and what the walk must make of it.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "seamwalk/emulog.h"
#include "seamwalk/seamwalk.h"
#include "tests/harness/harness.h"

namespace {

using kit::test::bytes;
using kit::test::Case;
using kit::test::crlf;
using kit::test::File;

const kit::test::Core core = seamwalk::run;

std::string opened() { return "Loaded rom.bin\nLoaded rom.cdl\nWriting out.asm\nWorking...\n"; }
std::string finished(const std::string& count) { return "Finished!  " + count + " bytes read!\n"; }

std::vector<std::string> with(std::vector<std::string> options, const std::vector<std::string>& walk) {
    options.insert(options.end(), walk.begin(), walk.end());
    return options;
}

std::vector<std::string> walk(const std::string& game_start, const std::string& cdl_start, const std::string& count,
                              const std::string& mode, const std::string& org) {
    return {"rom.bin", game_start, "rom.cdl", cdl_start, count, "out.asm", mode, org};
}

std::vector<File> inputs(const std::string& rom, const std::string& cdl) {
    return {{"rom.bin", rom}, {"rom.cdl", cdl}};
}

std::string repeat(std::size_t n, int value) { return std::string(n, static_cast<char>(value)); }

std::string le32(std::uint32_t v) {
    return bytes({static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16 & 0xFF),
                  static_cast<int>(v >> 24)});
}

std::uint32_t crc(const std::string& s) {
    return seamwalk::crc32(0, reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// A Mesen2 log: its head for the ROM of CRC32 `rom_crc`, then the flags.
std::string mesen2_log(std::uint32_t rom_crc, const std::string& flags) { return "CDLv2" + le32(rom_crc) + flags; }

// A DPCM sample, 16 * 1 + 1 bytes, then code that starts with a byte a
// word over the sample's last byte would swallow.
const std::string sample = repeat(16, 0x55) + bytes({0xAA});
const std::string code = bytes({0xA9, 0x10, 0x8D, 0x00, 0x20, 0x60});
const std::string pcm_rom = sample + code;
// What every form's log of it gives, in source and as a listing.
const std::string pcm_source = [] {
    std::string s = "\t$ = $c000\n\n";
    for (int i = 0; i < 16; ++i) s += "\t.byte $55\n";
    return crlf(s + "\t.byte $aa\n\tlda #$10\n\tsta $2000\n\trts\n\n");
}();
const std::string pcm_listing = [] {
    std::string s;
    char line[32];
    for (int i = 0; i < 17; ++i) {
        std::snprintf(line, sizeof line, "$00C0%02X:\t.BYTE $%s\n", i, i < 16 ? "55" : "AA");
        s += line;
    }
    return crlf(s + "$00C011:\tLDA #$10\n$00C013:\tSTA $2000\n$00C016:\tRTS\n\n");
}();

// The sample and the code's flags in each form. FCEUX: 40 PCM data, with
// bit 7 as some builds set it and the bank bits (here the fourth bank,
// $E000); code on every byte. Mesen: 40 PCM data. Mesen2: 80 PCM data.
const std::string fceux_pcm = repeat(17, 0x40 | 0x80 | 0x0C) + repeat(6, 0x01 | 0x0C);
const std::string mesen_pcm = repeat(17, 0x40) + repeat(6, 0x01);
const std::string mesen2_pcm = repeat(17, 0x80) + repeat(6, 0x01);

// Landings: a NOP, an LDA and an RTS that nothing in the range names, then
// a NOP.
const std::string landing_rom = bytes({0xEA, 0xA9, 0x10, 0x60, 0xEA});
const std::string ca65_head = crlf(
    "; assemble with ca65 out.asm -o out.o && ld65 -t none -D __STACKSTART__=0x7FFFFFFF -o out.bin out.o\n"
    "; ld65 -t none needs no config file, and gives the bytes from the first .org on and nothing else; the "
    "large __STACKSTART__ makes its memory area room for any length\n\n");
const std::string landing_both =
    ca65_head + crlf("\t.org $8000\n\n\tnop\nL8001:\n\tlda #$10\nL8003:\n\trts\n\n\tnop\n");
const std::string landing_none = ca65_head + crlf("\t.org $8000\n\n\tnop\n\tlda #$10\n\trts\n\n\tnop\n");
const std::vector<std::string> labels = {"--syntax", "ca65", "--labels"};

// An iNES ROM: one 16 KiB PRG bank, whose first bytes are `code`, and one
// 8 KiB CHR bank; with a trainer before the PRG ROM where asked.
struct Ines {
    std::string file, prg, chr;
};
Ines ines(bool trainer) {
    Ines r;
    r.prg = code + repeat(0x4000 - code.size(), 0xEA);
    r.chr = repeat(0x2000, 0x11);
    r.file = bytes({'N', 'E', 'S', 0x1A, 1, 1, trainer ? 0x04 : 0x00, 0}) + repeat(8, 0) +
             (trainer ? repeat(512, 0x77) : "") + r.prg + r.chr;
    return r;
}
const Ines plain_ines = ines(false);
const Ines trained_ines = ines(true);
const std::string ines_flags = repeat(6, 0x01);
const std::string ines_listing = crlf("$008000:\tLDA #$10\n$008002:\tSTA $2000\n$008005:\tRTS\n\n");

// An FDS game as FCEUX logs it: CPU $6000-$DFFF at log offsets 0-7FFF, the
// BIOS's 8 KiB after them. A program file loaded at $6200 calls a routine
// that reads a byte the program writes, whose entry the write has cleared;
// the rest of the RAM holds data it read, and the BIOS ran.
const std::string fds_program = bytes({0x20, 0x07, 0x62, 0x4C, 0x00, 0x62, 0x00, 0xAD, 0x06, 0x62, 0x60});
const std::string fds_log = repeat(0x200, 0x02) + repeat(6, 0x01) + bytes({0x00}) + repeat(4, 0x01) +
                            repeat(0x8000 - 0x200 - 11, 0x02) + repeat(0x2000, 0x01);

const std::vector<Case> cases = {
    // A DPCM sample before code: no emulator bit makes a word, so the
    // sample's last byte stays a byte of its own and the code is whole.
    {.name = "fceux_pcm_before_code",
     .args = with({"--log", "fceux"}, walk("0", "0", "17", "n", "C000")),
     .files = inputs(pcm_rom, fceux_pcm),
     .out = opened() + finished("17"),
     .expect = {{"out.asm", pcm_source}}},
    {.name = "mesen_pcm_before_code",
     .args = with({"--log", "mesen"}, walk("0", "0", "17", "n", "C000")),
     .files = inputs(pcm_rom, mesen_pcm),
     .out = opened() + finished("17"),
     .expect = {{"out.asm", pcm_source}}},
    {.name = "mesen2_pcm_before_code",
     .args = with({"--log", "mesen2"}, walk("0", "0", "17", "n", "C000")),
     .files = inputs(pcm_rom, mesen2_log(0x12345678, mesen2_pcm)),
     .out = opened() + finished("17"),
     .expect = {{"out.asm", pcm_source}}},
    // The form changes what the log means, not what is written: a listing too.
    {.name = "mesen2_pcm_listing",
     .args = with({"--log", "mesen2"}, walk("0", "0", "17", "y", "C000")),
     .files = inputs(pcm_rom, mesen2_log(0, mesen2_pcm)),
     .out = opened() + finished("17"),
     .expect = {{"out.asm", pcm_listing}}},
    // The head is skipped: cdl-startaddr counts from the first PRG flag,
    // here through the sample.
    {.name = "mesen2_start_past_head",
     .args = with({"--log", "mesen2"}, walk("11", "11", "6", "y", "C011")),
     .files = inputs(pcm_rom, mesen2_log(0, mesen2_pcm)),
     .out = opened() + finished("6"),
     .expect = {{"out.asm", crlf("$00C011:\tLDA #$10\n$00C013:\tSTA $2000\n$00C016:\tRTS\n\n")}}},
    // A kit log keeps bit 7 as a word, with --log kit as without.
    {.name = "kit_log_bit_7_a_word",
     .args = with({"--log", "kit"}, walk("0", "0", "2", "y", "8000")),
     .files = inputs(bytes({0x34, 0x12}), bytes({0x80, 0x00})),
     .out = opened() + finished("2"),
     .expect = {{"out.asm", crlf("$008000:\t.WORD $1234\n")}}},

    // The emulators' marks of jump targets and subroutine entries give
    // labels; FCEUX's indirect-jump bit is on every byte of an instruction.
    {.name = "mesen_landings",
     .args = with({"--log", "mesen", "--syntax", "ca65", "--labels"}, walk("0", "0", "5", "n", "8000")),
     .files = inputs(landing_rom, bytes({0x01, 0x11, 0x01, 0x81, 0x01})),
     .out = opened() + finished("5"),
     .expect = {{"out.asm", landing_both}}},
    {.name = "mesen2_landings",
     .args = with({"--log", "mesen2", "--syntax", "ca65", "--labels"}, walk("0", "0", "5", "n", "8000")),
     .files = inputs(landing_rom, mesen2_log(0, bytes({0x01, 0x05, 0x01, 0x09, 0x01}))),
     .out = opened() + finished("5"),
     .expect = {{"out.asm", landing_both}}},
    {.name = "fceux_indirect_jump_landings",
     .args = with({"--log", "fceux", "--syntax", "ca65", "--labels"}, walk("0", "0", "5", "n", "8000")),
     .files = inputs(landing_rom, bytes({0x01, 0x11, 0x11, 0x11, 0x01})),
     .out = opened() + finished("5"),
     .expect = {{"out.asm", landing_both}}},
    // Past the first eight flags, which are looked at a word at a time.
    {.name = "mesen2_landings_past_eight",
     .args = with({"--log", "mesen2", "--syntax", "ca65", "--labels"}, walk("0", "0", "D", "n", "8000")),
     .files = inputs(repeat(10, 0xEA) + bytes({0xA9, 0x10, 0x60}),
                     mesen2_log(0, repeat(10, 0x01) + bytes({0x05, 0x01, 0x09}))),
     .out = opened() + finished("D"),
     .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n" +
                                             [] {
                                                 std::string nops;
                                                 for (int i = 0; i < 10; ++i) nops += "\tnop\n";
                                                 return nops;
                                             }() +
                                             "L800A:\n\tlda #$10\nL800C:\n\trts\n\n")}}},
    // A kit log's other bits mark nothing.
    {.name = "kit_log_no_landings",
     .args = with(labels, walk("0", "0", "5", "n", "8000")),
     .files = inputs(landing_rom, bytes({0x01, 0x1F, 0x02, 0x0F, 0x01})),
     .out = opened() + finished("5"),
     .expect = {{"out.asm", landing_none}}},
    // Without --labels the marks change nothing.
    {.name = "mesen_landings_without_labels",
     .args = with({"--log", "mesen", "--syntax", "ca65"}, walk("0", "0", "5", "n", "8000")),
     .files = inputs(landing_rom, bytes({0x01, 0x11, 0x01, 0x81, 0x01})),
     .out = opened() + finished("5"),
     .expect = {{"out.asm", landing_none}}},

    // Mesen2's head against an iNES game file: the CRC32 of its PRG ROM, or
    // of its PRG and CHR ROM, each after the header and any trainer.
    {.name = "mesen2_crc_of_prg",
     .args = with({"--log", "mesen2"}, walk("10", "0", "6", "y", "8000")),
     .files = inputs(plain_ines.file, mesen2_log(crc(plain_ines.prg), ines_flags)),
     .out = opened() + finished("6"),
     .expect = {{"out.asm", ines_listing}}},
    {.name = "mesen2_crc_of_prg_and_chr",
     .args = with({"--log", "mesen2"}, walk("10", "0", "6", "y", "8000")),
     .files = inputs(plain_ines.file, mesen2_log(crc(plain_ines.prg + plain_ines.chr), ines_flags)),
     .out = opened() + finished("6"),
     .expect = {{"out.asm", ines_listing}}},
    {.name = "mesen2_crc_after_trainer",
     .args = with({"--log", "mesen2"}, walk("210", "0", "6", "y", "8000")),
     .files = inputs(trained_ines.file, mesen2_log(crc(trained_ines.prg), ines_flags)),
     .out = opened() + finished("6"),
     .expect = {{"out.asm", ines_listing}}},
    // The log of another ROM is refused once the game file has gone by,
    // and the out-file is left as it was.
    {.name = "mesen2_log_of_another_rom",
     .args = with({"--log", "mesen2"}, walk("10", "0", "6", "y", "8000")),
     .files = {{"rom.bin", plain_ines.file},
               {"rom.cdl", mesen2_log(crc(trained_ines.file), ines_flags)},
               {"out.asm", "kept"}},
     .exit_code = 5,
     .out = opened(),
     .reports = {{[] {
                      char m[160];
                      std::snprintf(m, sizeof m,
                                    "The cdl-file is the log of another ROM: CRC32 %08X, the game file's PRG ROM %08X, "
                                    "PRG and CHR ROM %08X!\n",
                                    static_cast<unsigned>(crc(trained_ines.file)),
                                    static_cast<unsigned>(crc(plain_ines.prg)),
                                    static_cast<unsigned>(crc(plain_ines.prg + plain_ines.chr)));
                      return std::string(m);
                  }(),
                  EINVAL}},
     .expect = {{"out.asm", "kept"}}},
    // A game file that is no iNES ROM (a PRG ROM alone) has no CRC to hold
    // the log's against.
    {.name = "mesen2_game_without_header",
     .args = with({"--log", "mesen2"}, walk("0", "0", "6", "y", "8000")),
     .files = inputs(plain_ines.prg, mesen2_log(0xDEADBEEF, ines_flags)),
     .out = opened() + finished("6"),
     .expect = {{"out.asm", ines_listing}}},
    {.name = "mesen2_log_without_head",
     .args = with({"--log", "mesen2"}, walk("0", "0", "6", "y", "8000")),
     .files = {{"rom.bin", plain_ines.prg}, {"rom.cdl", "CDLv1" + repeat(10, 0x01)}, {"out.asm", "kept"}},
     .exit_code = 5,
     .out = "Loaded rom.bin\nLoaded rom.cdl\n",
     .reports = {{"The cdl-file is no Mesen2 log: it does not begin with \"CDLv2\"!\n", EINVAL}},
     .expect = {{"out.asm", "kept"}}},
    {.name = "mesen2_log_shorter_than_head",
     .args = with({"--log", "mesen2"}, walk("0", "0", "6", "y", "8000")),
     .files = inputs(plain_ines.prg, "CDLv2"),
     .exit_code = 5,
     .out = "Loaded rom.bin\nLoaded rom.cdl\n",
     .reports = {{"The cdl-file is no Mesen2 log: it does not begin with \"CDLv2\"!\n", EINVAL}},
     .absent = {"out.asm"}},
    {.name = "mesen2_head_read_error",
     .args = with({"--log", "mesen2"}, {"rom.bin", "0", "/proc/self/mem", "0", "1", "out.asm", "y", "8000"}),
     .files = {{"rom.bin", code}},
     .exit_code = 4,
     .out = "Loaded rom.bin\nLoaded /proc/self/mem\n",
     .reports = {{"Error reading file!\n", EIO}},
     .absent = {"out.asm"}},

    // An FDS program file from FCEUX's log of the game: its place in the
    // log is its load address less $6000, its origin the load address.
    {.name = "fds_program_from_fceux_log",
     .args = with({"--log", "fceux", "--syntax", "ca65", "--labels"},
                  {"MAIN____.BIN", "0", "game.cdl", "200", "B", "out.asm", "n", "6200"}),
     .files = {{"MAIN____.BIN", fds_program}, {"game.cdl", fds_log}},
     .out = "Loaded MAIN____.BIN\nLoaded game.cdl\nWriting out.asm\nWorking...\n" + finished("B"),
     .expect = {{"out.asm", ca65_head + crlf("\t.org $6200\n\nL6200:\n\tjsr L6207\n\tjmp L6200\n\nL6206:\n"
                                             "\t.byte $00\nL6207:\n\tlda L6206\n\trts\n\n")}}},

};

KIT_CASES(Emulog, core, cases);

// The CRC32 against its published check value.
TEST(Crc32, CheckValue) {
    const std::string nine = "123456789";
    EXPECT_EQ(crc(nine), 0xCBF43926u);
    // In two parts, as the game file goes by.
    const auto* p = reinterpret_cast<const unsigned char*>(nine.data());
    EXPECT_EQ(seamwalk::crc32(seamwalk::crc32(0, p, 4), p + 4, 5), 0xCBF43926u);
}

}  // namespace
