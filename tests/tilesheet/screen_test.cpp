// A built nametable, tiles and palette RAM drawn as the PPU shows them:
// pixels checked in each attribute quadrant, on the last row of
// attributes, in the backdrop, from the second pattern table, and from the
// second nametable of a file of more.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tilesheet/pictures.h"
#include "tests/tilesheet/tilesheet_rows.h"

namespace {

using rows::call;
using rows::write;

// Tile k of a table is of colour k alone for k < 4; tile 5 is colour 1 on
// its left half and 2 on its right; the rest colour 0.
std::string table(int shift) {
    std::string t(4096, '\0');
    for (int k = 0; k < 4; ++k) {
        const int v = (k + shift) % 4;
        for (int r = 0; r < 8; ++r) {
            t[std::size_t(16 * k + r)] = (v & 1) ? '\xFF' : '\0';
            t[std::size_t(16 * k + 8 + r)] = (v & 2) ? '\xFF' : '\0';
        }
    }
    for (int r = 0; r < 8; ++r) {
        t[std::size_t(16 * 5 + r)] = '\xF0';
        t[std::size_t(16 * 5 + 8 + r)] = '\x0F';
    }
    return t;
}

std::string nametable() {
    std::string n(1024, '\x04');
    auto tile = [&](unsigned x, unsigned y, char number) { n[32 * y + x] = number; };
    tile(0, 0, 1);    // top-left quadrant of attribute byte 0: palette 0
    tile(2, 0, 2);    // top-right: palette 1
    tile(0, 2, 3);    // bottom-left: palette 2
    tile(3, 3, 5);    // bottom-right: palette 3
    tile(2, 2, 0);    // colour 0: the backdrop, whatever the palette
    tile(31, 29, 3);  // the last attribute row covers only tile rows 28 and 29
    std::fill(n.begin() + 960, n.end(), '\0');
    n[960] = static_cast<char>(0b11100100);
    n[960 + 8 * 7 + 7] = static_cast<char>(0b00001000);  // (31, 29): top-right, palette 2
    return n;
}

// Colours in each palette that no other entry shares, some with the two
// bits above a colour number set, which the PPU does not keep.
std::string palette_ram() {
    std::string p(32, '\0');
    const unsigned char bytes[16] = {0x21, 0x01, 0x02, 0x03, 0x2D, 0x05, 0xC6, 0x07,
                                     0x3D, 0x09, 0x0A, 0x1B, 0x0F, 0x11, 0x12, 0x13};
    for (int i = 0; i < 16; ++i) p[std::size_t(i)] = static_cast<char>(bytes[i]);
    for (int i = 16; i < 32; ++i) p[std::size_t(i)] = '\x30';  // sprites' palettes: not drawn
    return p;
}

struct Place {
    std::string name;
    unsigned x, y;
    std::uint8_t colour;  // the NES colour number
};

const std::vector<Place> places = {
    {"palette 0, colour 1", 3, 4, 0x01},
    {"palette 1, colour 2", 16 + 7, 7, 0x06},
    {"palette 2, colour 3", 0, 16, 0x1B},
    {"palette 3, colour 1 on the left", 24 + 3, 24 + 5, 0x11},
    {"palette 3, colour 2 on the right", 24 + 4, 24, 0x12},
    {"colour 0 is the backdrop", 16, 16, 0x21},
    {"a blank tile is the backdrop", 200, 100, 0x21},
    {"the last attribute row", 255, 239, 0x1B},
};

TEST(Screen, Pixels) {
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    write("n.bin", nametable() + std::string(3072, '\x55'));  // an FDS file of all four nametables
    write("t.chr", table(0));
    write("p.bin", palette_ram());
    ASSERT_EQ(call({"screen", "n.bin", "t.chr", "s.png", "--palette-ram", "p.bin"}), 0);
    const pictures::Picture s = pictures::load("s.png");
    ASSERT_EQ(s.width, 256u);
    ASSERT_EQ(s.height, 240u);
    ASSERT_EQ(s.palette.size(), 64u);
    // Its palette is the 64 colours: $21 and $1B, say.
    EXPECT_EQ(s.palette[0x21].r, 0x57);
    EXPECT_EQ(s.palette[0x21].b, 0xFF);
    EXPECT_EQ(s.palette[0x1B].g, 0x83);
    for (const Place& p : places) EXPECT_EQ(int(s.at(p.x, p.y)), int(p.colour)) << p.name;
}

TEST(Screen, SecondTableAndGreys) {
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    write("n.bin", nametable());
    write("t.chr", table(0) + table(1));
    ASSERT_EQ(call({"screen", "n.bin", "t.chr", "s.png", "--table", "1"}), 0);
    const pictures::Picture s = pictures::load("s.png");
    ASSERT_EQ(s.pixels.size(), 256u * 240u);
    // Greys: the backdrop 0F, and 00, 10, 30 in every palette. In the second
    // table, tile 1 is of colour 2.
    EXPECT_EQ(int(s.at(3, 4)), 0x10);
    EXPECT_EQ(int(s.at(0, 16)), 0x0F);   // tile 3 is of colour 0 there
    EXPECT_EQ(int(s.at(16, 16)), 0x00);  // tile 0 of colour 1
    EXPECT_EQ(int(s.at(200, 100)), 0x0F);
}

TEST(Screen, FromTheChrRom) {
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    std::string header = "NES\x1A\x01\x01";
    header.resize(16, '\0');
    write("game.nes", header + std::string(16384, '\xEA') + table(0) + table(2));
    write("n.bin", nametable());
    ASSERT_EQ(call({"screen", "n.bin", "--ines", "game.nes", "s.png", "--table", "1"}), 0);
    const pictures::Picture s = pictures::load("s.png");
    ASSERT_EQ(s.pixels.size(), 256u * 240u);
    EXPECT_EQ(int(s.at(3, 4)), 0x30);  // tile 1 of colour 3 in the second table
}

// A file of one nametable or more, the one --nametable picks drawn, and a
// notice when the file holds more and none was picked. The second
// nametable has tile 2 where the first has tile 1.
struct NametableRow {
    std::string name;
    std::size_t tables;
    std::vector<std::string> choice;
    std::uint8_t colour;  // at (3, 4), in greys: 00 for tile 1, 10 for tile 2
    std::string notice;
};
void PrintTo(const NametableRow& r, std::ostream* os) { *os << r.name; }

const std::string drew = "Drew the screen of n.bin into s.png, 256 x 240 pixels\n";
const std::string more =
    "n.bin holds more than one nametable, and only the first is drawn: "
    "--nametable 1 draws the second\n";

const std::vector<NametableRow> nametable_rows = {
    {"one", 1, {}, 0x00, ""},
    {"the first of two, said", 2, {}, 0x00, more},
    {"the first of two, picked", 2, {"--nametable", "0"}, 0x00, ""},
    {"the second of two", 2, {"--nametable", "1"}, 0x10, ""},
    {"the first of an FDS file of four, said", 4, {}, 0x00, more},
    {"the second of an FDS file of four", 4, {"--nametable=1"}, 0x10, ""},
};

class ScreenNametables : public ::testing::TestWithParam<NametableRow> {};

TEST_P(ScreenNametables, Row) {
    const NametableRow& r = GetParam();
    kit::test::ScratchDir dir;
    std::string second = nametable();
    second[0] = 2;
    std::string file = nametable() + second;
    file.resize(r.tables * 1024, '\x55');
    dir.write("n.bin", file);
    dir.write("t.chr", table(0));
    std::vector<std::string> args = {"screen", "n.bin", "t.chr", "s.png"};
    args.insert(args.end(), r.choice.begin(), r.choice.end());
    const auto o = kit::test::run_in(dir, rows::core, args);
    ASSERT_EQ(o.exit_code, 0) << o.err;
    EXPECT_EQ(o.out, r.notice + drew);
    EXPECT_EQ(o.err, "");
    const pictures::Picture s = pictures::load(dir.path() + "/s.png");
    ASSERT_EQ(s.pixels.size(), 256u * 240u);
    EXPECT_EQ(int(s.at(3, 4)), int(r.colour));
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenNametables, ::testing::ValuesIn(nametable_rows), kit::test::RowName{});

}  // namespace
