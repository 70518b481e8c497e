// Writes the demo's inputs into a directory: a small ROM with its code/data
// log, a two-sided disk image and two address lists. Everything the demo
// shows is made here, so the kit ships no binaries.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fixtures/diskimage.h"

namespace {

using fixture::bytes;

enum Flag : std::uint8_t { data = 0x00, code = 0x01, word = 0x80 };

// One item of the sample routine: its bytes and the flag of its first byte.
struct Item {
    std::string bytes;
    Flag flag;
};

// A reset routine that copies a palette table, then the table and two
// vectors; it assembles at $8000 and sits after a 16-byte file header.
// clang-format off
const std::vector<Item> routine = {
    {bytes({0x78}), code},              // SEI
    {bytes({0xD8}), code},              // CLD
    {bytes({0xA2, 0xFF}), code},        // LDX #$FF
    {bytes({0x9A}), code},              // TXS
    {bytes({0xA9, 0x00}), code},        // LDA #$00
    {bytes({0x8D, 0x00, 0x20}), code},  // STA $2000
    {bytes({0xA0, 0x00}), code},        // LDY #$00
    {bytes({0xB9, 0x1E, 0x80}), code},  // LDA $801E,Y
    {bytes({0x99, 0x00, 0x03}), code},  // STA $0300,Y
    {bytes({0xC8}), code},              // INY
    {bytes({0xC0, 0x08}), code},        // CPY #$08
    {bytes({0xD0, 0xF5}), code},        // BNE $800C
    {bytes({0x20, 0x1D, 0x80}), code},  // JSR $801D
    {bytes({0x4C, 0x1A, 0x80}), code},  // JMP $801A
    {bytes({0x60}), code},              // RTS
    {bytes({0x0F}), data}, {bytes({0x30}), data}, {bytes({0x16}), data}, {bytes({0x27}), data},
    {bytes({0x0F}), data}, {bytes({0x10}), data}, {bytes({0x00}), data}, {bytes({0x30}), data},
    {bytes({0x00, 0x80}), word},        // reset vector
    {bytes({0x1D, 0x80}), word},
};
// clang-format on

bool save(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

fixture::DiskHeader disk_header(int side) {
    return {.manufacturer = 0x01,
            .game = "KIT ",
            .version = 0x00,
            .side = side,
            .boot = 0x01,
            .permit = {0x61, 0x02, 0x21},
            .created = {0x61, 0x11, 0x27},
            .reserved = 0x00};
}

std::string disk_image(const std::string& program) {
    std::string tiles;
    for (int i = 0; i < 64; ++i) tiles.push_back(static_cast<char>(i * 37));
    return fixture::image({
        fixture::side({fixture::disk_header(disk_header(0)), fixture::file_amount(2),
                       fixture::file({.number = 0, .id = 0, .name = "KYODAKU-", .address = 0x2800, .kind = 2},
                                     std::string(32, '\x24')),
                       fixture::file({.number = 1, .id = 1, .name = "DEMOPROG", .address = 0x8000}, program)}),
        fixture::side({fixture::disk_header(disk_header(1)), fixture::file_amount(1),
                       fixture::file({.number = 0, .id = 0, .name = "DEMOCHR ", .address = 0x0000, .kind = 1}, tiles)}),
    });
}

// textpack's sample: three pointers at the front of a file loaded at
// $6000, the third sharing the first's string, and a table with a
// two-letter entry.
std::string text_file() {
    return std::string(
        "\x06\x60\x13\x60\x06\x60"
        "\x11\x0E\x15\x15\x18\x24\x20\x18\x1B\x15\x0D\xFE\xFF"
        "\x25\x0E\x24\x0E\x17\x0D\xFF",
        26);
}

std::string text_table() {
    std::string table = "# textpack's sample font\n";
    for (char c = 'A'; c <= 'Z'; ++c) {
        char line[8];
        std::snprintf(line, sizeof line, "%02X=%c\n", c - 'A' + 0x0A, c);
        table += line;
    }
    return table + "24= \n25=TH\n*FE=<LINE>\n/FF=<END>\n";
}

// A disk whose main file is text_file(), loaded at $6000: the README's
// recipe of a translation.
std::string text_disk() {
    return fixture::image(
        {fixture::side({fixture::disk_header(disk_header(0)), fixture::file_amount(2),
                        fixture::file({.number = 0, .id = 0, .name = "KYODAKU-", .address = 0x2800, .kind = 2},
                                      std::string(32, '\x24')),
                        fixture::file({.number = 1, .id = 1, .name = "MAIN    ", .address = 0x6000}, text_file())})});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("samplegen <directory>\n", stderr);
        return 1;
    }
    std::string dir = argv[1];
    std::string rom = "NES\x1A";
    rom.resize(16, '\0');
    std::string cdl, program;
    for (const Item& item : routine) {
        program += item.bytes;
        cdl.push_back(static_cast<char>(item.flag));
        cdl.resize(cdl.size() + item.bytes.size() - 1, '\0');
    }
    rom += program;

    bool ok = save(dir + "/sample.rom", rom) && save(dir + "/sample.cdl", cdl) &&
              save(dir + "/sample.fds", disk_image(program)) &&
              save(dir + "/tables.lst",
                   "rowdump2 sample.rom tables.asm 7FF0\n1 8\n"
                   "Reset 8000\nPalette 801E\nVectors 8026\nEnd 802A\n") &&
              save(dir + "/spans.lst", "rowdump sample.rom spans.asm 7FF0\n1 8\n8000\n801E\n8026\n802A\n") &&
              save(dir + "/text.bin", text_file()) && save(dir + "/text.fds", text_disk()) &&
              save(dir + "/text.tbl", text_table()) &&
              save(dir + "/text-new.txt",
                   "// text.txt translated\n#block menu pointers $0 count 3 at $6000:$0 table text.tbl\n"
                   "#space $6-$19\n#string 0 $6\nHI THERE<END>\n#string 1 $13\nTHE END<END>\n"
                   "#string 2 = 0\n");
    if (!ok) {
        std::perror("samplegen");
        return 1;
    }
    return 0;
}
