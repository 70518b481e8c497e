// Writes the seed corpus: for each fuzz target a handful of small inputs in
// that target's layout (see the comment at the top of each target), built
// from the kind of fixtures the tests use, so that fuzzing starts from runs
// that go all the way through.
//
// fuzz_seeds <directory>   makes <directory>/<target>/<seed> files

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/diskimage.h"
#include "fuzz/fuzzkit.h"

namespace fs = std::filesystem;
using kit::fuzz::write_number;
using kit::fuzz::write_number_text;
using kit::fuzz::Writer;

namespace {

// One corpus entry. The name becomes a file name in the target's directory, so two entries of one
// list must not share a name; the data is the input itself, byte for byte, and may hold zero
// bytes.
struct Seed {
    std::string name;
    std::string data;
};

using fixture::bytes;

// seamwalk: form, game-startaddr, cdl-startaddr, # bytes, org, ROM length, ROM, CDL.
std::string seamwalk(int form, const std::vector<std::uint32_t>& numbers, const std::string& rom,
                     const std::string& cdl) {
    Writer w;
    w.byte(form);
    for (std::uint32_t n : numbers) write_number(w, n);
    // The ROM's length goes out as two bytes, so a ROM here must stay under 65536 bytes. The log
    // has no length and therefore must come last, running to the end of the input.
    w.little(static_cast<std::uint32_t>(rom.size()), 2).bytes(rom).bytes(cdl);
    return w.data();
}

std::vector<Seed> seamwalk_seeds() {
    // A header, then a short routine, a word, a byte and an invalid opcode.
    std::string rom = std::string(16, '\0') + bytes({0x78, 0xA9, 0x10, 0xD0, 0xFC, 0x60, 0x34, 0x12, 0xFF, 0x02});
    // One log byte for each ROM byte past the 16 of the header: six for the routine, two for the
    // word 34 12, one for the byte FF and one for the opcode 02. At org 8000 the branch D0 FC
    // stands at 8003 and goes back to 8001.
    std::string cdl = bytes({0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x80, 0x80, 0x02, 0x01});
    // Every opcode value once, each marked as an instruction start.
    std::string every, every_cdl;
    for (int op = 0; op < 256; ++op) {
        // Three bytes per opcode leave room for the longest 6502 operand, and 256 * 3 gives the
        // 0x300 used as # bytes below. The operand bytes vary with the opcode: 10 is followed by
        // 73 and B5. The mask keeps the product within a byte.
        every += bytes({op, (op * 7 + 3) & 0xFF, op ^ 0xA5});
        // The two zeros keep the log in step with the ROM, whether or not the opcode uses both
        // operand bytes.
        every_cdl += bytes({0x01, 0x00, 0x00});
    }
    Writer odd;  // numbers in every written form the scan must take
    // Put together by hand because seamwalk() takes its numbers as values, which would lose the
    // prefix, the space and the dollar sign. The order of fields has to stay the same as there.
    odd.byte(1);
    write_number_text(odd, "0x10");
    write_number_text(odd, " 0");
    write_number_text(odd, "80000000");
    write_number_text(odd, "$8000");
    odd.little(static_cast<std::uint32_t>(rom.size()), 2).bytes(rom).bytes(cdl);
    // Some of these run over an edge: short-cdl asks for 0x20 bytes where the ROM has 10 left
    // after its header and the log has 4, and org FFFFFF00 plus 0x300 bytes passes the end of 32
    // bits.
    return {
        {"source", seamwalk(0, {0x10, 0, 0x0A, 0x8000}, rom, cdl)},
        {"listing", seamwalk(1, {0x10, 0, 0x0A, 0x8000}, rom, cdl)},
        {"every-opcode", seamwalk(0, {0, 0, 0x300, 0xC000}, every, every_cdl)},
        {"every-opcode-listing", seamwalk(2, {0, 0, 0x300, 0xFFFFFF00}, every, every_cdl)},
        {"short-cdl", seamwalk(0, {0x10, 0, 0x20, 0}, rom, cdl.substr(0, 4))},
        {"cdl-is-rom", seamwalk(0x08, {0x10, 0x10, 0x0A, 0x8000}, rom, "")},
        {"odd-numbers", odd.data()},
    };
}

std::string disk_header(int side) {
    return fixture::disk_header({.manufacturer = 0x01,
                                 .game = "KIT ",
                                 .version = 0x00,
                                 .side = side,
                                 .boot = 0x01,
                                 .permit = {0x61, 0x02, 0x21},
                                 .created = {0x61, 0x11, 0x1A},
                                 .reserved = 0x00});
}

// A header alone, with a size the caller picks freely, so that a seed can declare data which is
// missing or cut short. The number serves as the id too.
std::string file_header(int number, const std::string& name, int address, int size, int kind) {
    return fixture::file_header(
        {.number = number, .id = number, .name = name, .address = address, .size = size, .kind = kind});
}

// A whole file, header and data; the size is not given here, unlike in file_header().
std::string file(int number, const std::string& name, const std::string& contents, int kind) {
    return fixture::file({.number = number, .id = number, .name = name, .kind = kind}, contents);
}

struct Side {
    std::string head;
    std::string tail;
};

// sidereel: form, number of sides, the 11 header bytes, each side's head and tail.
std::string sidereel(int form, const std::vector<Side>& sides) {
    Writer w;
    // The side count is taken from the list and must fit one byte.
    w.byte(form).byte(static_cast<int>(sides.size())).bytes(std::string(11, '\0'));
    for (const Side& s : sides) {
        w.little(static_cast<std::uint32_t>(s.head.size()), 2).bytes(s.head);
        w.little(static_cast<std::uint32_t>(s.tail.size()), 2).bytes(s.tail);
    }
    return w.data();
}

std::vector<Seed> sidereel_seeds() {
    // The block 02 04 declares four files, and four follow. Each name must fill eight bytes; the
    // one with zeros needs its length spelled out, since a plain literal would end at the first
    // zero.
    std::string names = disk_header(0) + bytes({0x02, 0x04}) + file(0, "KYODAKU-", std::string(32, '\x24'), 2) +
                        file(1, "AB/C\\D:E", bytes({0x4C, 0x00, 0x80}), 0) +
                        file(2, std::string("X\0\0\0\0\0\0\0", 8), "x", 1) + file(3, "TW      ", "", 7);
    // This side stops right after a file header that declares 4 bytes, with no data block behind
    // it. The side that follows it in two-sides starts with block codes instead of a disk header.
    std::string carry = disk_header(1) + bytes({0x02, 0x01}) + file_header(0, "CARRIED ", 0x0000, 4, 1);
    std::string next = "\x04\x04" + file(1, "SECOND  ", "ab", 0);
    // A file whose data ends where a disk header just fits, and one that
    // leaves the walk at the side's end with no end code.
    std::string to_fit = file_header(0, "FILLER  ", 0, 65444 - 17, 0) + "\x04";
    // The data starts at byte 17, after a 16-byte file header and the code 04, so a size of 65444
    // - 17 ends it at 65444. An FDS side has 65500 bytes, which leaves 56, one whole disk header;
    // ending at 65445 leaves 55.
    std::string to_miss = file_header(0, "FILLER  ", 0, 65445 - 17, 0) + "\x04";
    // Two bytes of the side remain after 65498, as many as the tail of the overflow seed.
    std::string to_end = file_header(0, "FILLER  ", 0, 65498 - 17, 0) + "\x04";
    // The last two are raw bytes after the form byte. Their literals are split because the hex
    // escape would otherwise swallow the F and D, and their lengths are explicit to keep the
    // zeros: 17 is the form and a 16-byte header.
    return {
        {"list", sidereel(0, {{names, ""}})},
        {"write-here", sidereel(1, {{names, ""}})},
        {"write-base", sidereel(2, {{names, ""}})},
        {"two-sides", sidereel(3, {{carry, ""}, {next, ""}})},
        {"header-fits", sidereel(0, {{to_fit, disk_header(0)}})},
        {"header-misses", sidereel(0, {{to_miss, disk_header(0).substr(0, 55)}})},
        {"overflow", sidereel(1, {{to_end, "\x02\x09"}})},
        {"bad-block", sidereel(0, {{disk_header(0) + "\x05", ""}})},
        {"no-sides", std::string("\x08"
                                 "FDS\x1A\0\0\0\0\0\0\0\0\0\0\0\0",
                                 17)},
        {"short", std::string("\x08"
                              "FD",
                              3)},
    };
}

// sidepack: form, number of sides (unless raw), each side's head and tail;
// the 11 header bytes only in the container form.
std::string sidepack(int form, const std::vector<Side>& sides) {
    Writer w;
    w.byte(form).byte(static_cast<int>(sides.size()));
    // With bit 1 set the header bytes must be left out, or they would stand where the first side's
    // length belongs.
    if (!(form & 0x02)) w.bytes(std::string(11, '\x5A'));
    for (const Side& s : sides) {
        w.little(static_cast<std::uint32_t>(s.head.size()), 2).bytes(s.head);
        w.little(static_cast<std::uint32_t>(s.tail.size()), 2).bytes(s.tail);
    }
    return w.data();
}

std::vector<Seed> sidepack_seeds() {
    // Names that are hard to turn into file names: two that differ in case alone, and one with a
    // zero, bytes above 7F, a slash and a colon.
    std::string files = file(0, "KYODAKU-", std::string(32, '\x24'), 2) + file(1, "SAME    ", "ab", 0) +
                        file(2, "same    ", "cd", 0) + file(3, bytes({'C', 'O', 'N', 0, 0x80, 0xFF, '/', ':'}), "e", 1);
    // The second header declares 9 bytes that never come.
    std::string cut = file(0, "CUT     ", "abc", 0) + file_header(1, "NODATA  ", 0, 9, 0);
    return {
        {"files", sidepack(0x04, {{files, ""}})},
        {"files-converted", sidepack(0x0C, {{files, ""}, {files, "\x01trailing"}})},
        {"headerless", sidepack(0x06 | 0x08, {{files, ""}})},
        {"cut", sidepack(0x04, {{cut, "\xFF\xFF"}})},
        {"no-info", sidepack(0x00, {{"\x03garbage", ""}})},
        {"no-sides", sidepack(0x00, {})},
        {"raw-short", std::string("\x01"
                                  "FDS\x1A\x01",
                                  6)},
    };
}

// rowdump: form, org, start, end, dsize, rowsize, label (rowdump2), input.
std::string rowdump(int form, const std::vector<std::uint32_t>& numbers, const std::string& label,
                    const std::string& input) {
    Writer w;
    w.byte(form);
    for (std::uint32_t n : numbers) write_number(w, n);
    // A label goes in with bit 0 of the form alone; with an even form the argument is dropped. Its
    // length is one byte, so 255 characters are the limit.
    if (form & 1) w.byte(static_cast<int>(label.size())).bytes(label);
    w.bytes(input);
    return w.data();
}

std::vector<Seed> rowdump_seeds() {
    std::string five = bytes({1, 2, 3, 4, 5});
    std::string ramp;
    // Each byte equals its offset, so a dumped value shows where it was read.
    for (int i = 0; i < 32; ++i) ramp.push_back(static_cast<char>(i));
    // The rows seed spans 8010 - 7FF0 = 0x20, the whole ramp, in two rows of 0x10. In words, five
    // bytes do not divide into pairs, and below-org starts one byte before the origin.
    return {
        {"bytes", rowdump(0, {0, 0, 5, 1, 2}, "", five)},
        {"bytes-label", rowdump(1, {0, 0, 5, 1, 2}, "tbl", five)},
        {"words", rowdump(0, {0, 0, 5, 2, 2}, "", five)},
        {"words-label", rowdump(1 | 0x40, {0, 0, 5, 2, 2}, "tbl", five)},
        {"rows", rowdump(0, {0x7FF0, 0x7FF0, 0x8010, 1, 0x10}, "", ramp)},
        {"empty-range", rowdump(1, {0, 0x40, 0x40, 1, 1}, "none", ramp)},
        {"below-org", rowdump(1, {0x8000, 0x7FFF, 0x8004, 1, 4}, "low", ramp)},
        {"past-end", rowdump(0, {0, 0x10, 0x30, 2, 3}, "", ramp)},
        {"far", rowdump(0, {0x80000000, 0x7FFFFFF0, 0x7FFFFFFF, 1, 1}, "", ramp)},
    };
}

// The list is the rest of the input, so its text needs no length and may end without a line break,
// as in crlf.
std::string spanlist(int form, const std::string& list) { return Writer().byte(form).bytes(list).data(); }

std::vector<Seed> spanlist_seeds() {
    return {
        {"plain", spanlist(0, "rowdump game.bin tables.asm 7FF0\n1 10\n8000\n8020\n8080\n")},
        {"labelled", spanlist(1, "rowdump2 game.bin tables.asm 7FF0\n1 10\nPalette 8000\nSprites 8020\nEnd 8080\n")},
        {"crlf", spanlist(1, "rowdump2 g.bin t.asm 0\r\n1 1\r\nA\t10\r\nB 20 note\r\nC\r\n\r\n   \r\nD 40")},
        {"blanks", spanlist(0, "\n\n8000 ; start\n\n  \n8080")},
        {"nothing", spanlist(0, "head\ntail\n")},
        {"same-file", spanlist(0x18, "h\nt\n1\n2\n")},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("fuzz_seeds <directory>\n", stderr);
        return 1;
    }
    struct Target {
        const char* name;
        std::vector<Seed> seeds;
    };
    // All seeds are built in memory here, before the first directory is made.
    const std::vector<Target> targets = {
        {"seamwalk", seamwalk_seeds()}, {"sidereel", sidereel_seeds()}, {"rowdump", rowdump_seeds()},
        {"spanlist", spanlist_seeds()}, {"sidepack", sidepack_seeds()},
    };
    for (const Target& t : targets) {
        fs::path dir = fs::path(argv[1]) / t.name;
        // Makes the parents as well and accepts directories that exist, so the program can be run
        // again on the same corpus. A failure throws, and nothing here catches it.
        fs::create_directories(dir);
        for (const Seed& s : t.seeds) kit::fuzz::save(dir / s.name, s.data);
    }
    return 0;
}
