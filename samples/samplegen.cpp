// Writes the demo's inputs into a directory: a small ROM with its code/data
// log, a two-sided disk image and two address lists. Everything the demo
// shows is made here, so the kit ships no binaries.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

enum Flag : std::uint8_t { data = 0x00, code = 0x01, word = 0x80 };

// One item of the sample routine: its bytes and the flag of its first byte.
struct Item {
    Bytes bytes;
    Flag flag;
};

// A reset routine that copies a palette table, then the table and two
// vectors; it assembles at $8000 and sits after a 16-byte file header.
const std::vector<Item> routine = {
    {{0x78}, code},              // SEI
    {{0xD8}, code},              // CLD
    {{0xA2, 0xFF}, code},        // LDX #$FF
    {{0x9A}, code},              // TXS
    {{0xA9, 0x00}, code},        // LDA #$00
    {{0x8D, 0x00, 0x20}, code},  // STA $2000
    {{0xA0, 0x00}, code},        // LDY #$00
    {{0xB9, 0x1E, 0x80}, code},  // LDA $801E,Y
    {{0x99, 0x00, 0x03}, code},  // STA $0300,Y
    {{0xC8}, code},              // INY
    {{0xC0, 0x08}, code},        // CPY #$08
    {{0xD0, 0xF5}, code},        // BNE $800C
    {{0x20, 0x1D, 0x80}, code},  // JSR $801D
    {{0x4C, 0x1A, 0x80}, code},  // JMP $801A
    {{0x60}, code},              // RTS
    {{0x0F}, data}, {{0x30}, data}, {{0x16}, data}, {{0x27}, data},
    {{0x0F}, data}, {{0x10}, data}, {{0x00}, data}, {{0x30}, data},
    {{0x00, 0x80}, word},        // reset vector
    {{0x1D, 0x80}, word},
};

bool save(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool save_text(const std::string& path, const std::string& text) {
    return save(path, Bytes(text.begin(), text.end()));
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

void append(Bytes& to, const std::string& text) { to.insert(to.end(), text.begin(), text.end()); }

Bytes disk_header(std::uint8_t side) {
    Bytes b = {0x01};
    append(b, "*NINTENDO-HVC*");
    append(b, Bytes{0x01});          // manufacturer
    append(b, "KIT ");               // game name
    append(b, Bytes{0x00, side, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    append(b, Bytes{0x61, 0x02, 0x21});  // permit date, Showa 61
    b.resize(44, 0x00);
    append(b, Bytes{0x61, 0x11, 0x27});  // create date
    b.resize(56, 0x00);
    return b;
}

Bytes file(std::uint8_t number, const std::string& name, std::uint16_t address, const Bytes& contents,
           std::uint8_t kind) {
    auto size = static_cast<std::uint16_t>(contents.size());
    Bytes b = {0x03, number, number};
    append(b, name);
    append(b, Bytes{static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
                    static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8), kind});
    b.push_back(0x04);
    append(b, contents);
    return b;
}

Bytes disk_image(const Bytes& program) {
    Bytes nametable(32, 0x24);
    Bytes tiles;
    for (int i = 0; i < 64; ++i) tiles.push_back(static_cast<std::uint8_t>(i * 37));

    Bytes side_a = disk_header(0);
    append(side_a, Bytes{0x02, 0x02});
    append(side_a, file(0, "KYODAKU-", 0x2800, nametable, 2));
    append(side_a, file(1, "DEMOPROG", 0x8000, program, 0));
    Bytes side_b = disk_header(1);
    append(side_b, Bytes{0x02, 0x01});
    append(side_b, file(0, "DEMOCHR ", 0x0000, tiles, 1));

    Bytes image = {'F', 'D', 'S', 0x1A, 0x02};
    image.resize(16, 0x00);
    for (Bytes* side : {&side_a, &side_b}) {
        side->resize(65500, 0x00);
        append(image, *side);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("samplegen <directory>\n", stderr);
        return 1;
    }
    std::string dir = argv[1];
    Bytes rom = {'N', 'E', 'S', 0x1A};
    rom.resize(16, 0x00);
    Bytes cdl, program;
    for (const Item& item : routine) {
        append(program, item.bytes);
        cdl.push_back(item.flag);
        cdl.resize(cdl.size() + item.bytes.size() - 1, 0x00);
    }
    append(rom, program);

    bool ok = save(dir + "/sample.rom", rom) && save(dir + "/sample.cdl", cdl) &&
              save(dir + "/sample.fds", disk_image(program)) &&
              save_text(dir + "/tables.lst",
                        "rowdump2 sample.rom tables.asm 7FF0\n1 8\n"
                        "Reset 8000\nPalette 801E\nVectors 8026\nEnd 802A\n") &&
              save_text(dir + "/spans.lst", "rowdump sample.rom spans.asm 7FF0\n1 8\n8000\n801E\n8026\n802A\n");
    if (!ok) {
        std::perror("samplegen");
        return 1;
    }
    return 0;
}
