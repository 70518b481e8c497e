// Pictures as editors leave them: pixels changed through libpng change
// exactly the bytes of their tiles, and the same picture saved in any
// form an editor may choose imports to the same bytes.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tilesheet/pictures.h"
#include "tests/tilesheet/tilesheet_rows.h"

namespace {

using rows::call;
using rows::read;
using rows::write;

struct Edit {
    std::uint32_t x, y;
    std::uint8_t colour;
};

struct EditRow {
    std::string name;
    std::vector<std::string> layout;
    std::size_t tiles;
    std::vector<Edit> edits;
};
void PrintTo(const EditRow& r, std::ostream* os) { *os << r.name; }

// The tile and its byte rows that pixel (x, y) lies in, as the layout
// puts tiles: 16 across, or 4 pairs across with --tall.
std::size_t tile_of(const EditRow& r, std::uint32_t x, std::uint32_t y) {
    if (r.layout.empty()) return y / 8 * 16 + x / 8;
    return (y / 16 * 4 + x / 8) * 2 + (y / 8) % 2;
}

const std::vector<EditRow> edits = {
    {"one pixel of the first tile", {}, 32, {{0, 0, 3}}},
    {"the last pixel of the last tile", {}, 32, {{127, 15, 0}}},
    {"pixels of three tiles", {}, 48, {{9, 1, 1}, {10, 1, 2}, {40, 20, 3}, {47, 23, 0}}},
    {"a pair's lower tile", {"--width", "4", "--tall"}, 16, {{3, 12, 2}, {31, 31, 1}}},
};

class SheetEdits : public ::testing::TestWithParam<EditRow> {};

TEST_P(SheetEdits, Row) {
    const EditRow& r = GetParam();
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    const std::string tiles = rows::random_bytes(16 * r.tiles, 7);
    write("a.chr", tiles);
    std::vector<std::string> args = {"export", "a.chr", "a.png"};
    args.insert(args.end(), r.layout.begin(), r.layout.end());
    ASSERT_EQ(call(args), 0);
    pictures::Picture p = pictures::load("a.png");
    ASSERT_FALSE(p.pixels.empty());
    std::string expected = tiles;
    for (const Edit& e : r.edits) {
        p.at(e.x, e.y) = e.colour;
        const std::size_t t = tile_of(r, e.x, e.y);
        const unsigned row = e.y % 8, bit = 7 - e.x % 8;
        auto set = [&](std::size_t at, bool on) {
            auto b = static_cast<unsigned char>(expected[at]);
            b = static_cast<unsigned char>(on ? b | 1u << bit : b & ~(1u << bit));
            expected[at] = static_cast<char>(b);
        };
        set(16 * t + row, e.colour & 1);
        set(16 * t + 8 + row, e.colour & 2);
    }
    ASSERT_TRUE(pictures::save_indexed("edited.png", p));
    std::vector<std::string> back = {"import", "edited.png", "a.chr"};
    back.insert(back.end(), r.layout.begin(), r.layout.end());
    ASSERT_EQ(call(back), 0);
    const std::string got = read("a.chr");
    ASSERT_EQ(got.size(), tiles.size());
    // Exactly the bytes of the changed pixels' tiles differ.
    for (std::size_t i = 0; i < got.size(); ++i) {
        bool touched = false;
        for (const Edit& e : r.edits) touched = touched || tile_of(r, e.x, e.y) == i / 16;
        if (!touched) {
            EXPECT_EQ(got[i], tiles[i]) << "byte " << i << " of an untouched tile";
        }
    }
    EXPECT_EQ(got, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, SheetEdits, ::testing::ValuesIn(edits), kit::test::RowName{});

class SheetForms : public ::testing::TestWithParam<pictures::Form> {};

// 40 tiles 6 pairs across, so that the last row has cells of colour 0 after
// the tiles, in greys other than the default: saved as the form with the
// layout's text chunk kept, imported with no options into a file of the 40
// and into a new file, which takes every cell; saved without the chunk,
// imported with the layout's options.
TEST_P(SheetForms, Row) {
    const pictures::Form& form = GetParam();
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    const std::string tiles = rows::random_bytes(16 * 40, 11);
    const std::vector<std::string> layout = {"--width", "6", "--tall", "--colors", "0F,2D,3D,20"};
    write("a.chr", tiles);
    std::vector<std::string> out = {"export", "a.chr", "a.png"};
    out.insert(out.end(), layout.begin(), layout.end());
    ASSERT_EQ(call(out), 0);
    pictures::Picture p = pictures::load("a.png");
    EXPECT_EQ(p.text, "--width 6 --tall --colors 0F,2D,3D,20");
    ASSERT_TRUE(pictures::save("form.png", p, form));
    write("b.chr", std::string(tiles.size(), '\0'));
    ASSERT_EQ(call({"import", "form.png", "b.chr"}), 0);
    EXPECT_EQ(read("b.chr"), tiles);
    ASSERT_EQ(call({"import", "form.png", "new.chr"}), 0);
    EXPECT_EQ(read("new.chr"), tiles + std::string(16 * 8, '\0'));

    p.text.clear();
    ASSERT_TRUE(pictures::save("bare.png", p, form));
    write("c.chr", std::string(tiles.size(), '\0'));
    std::vector<std::string> in = {"import", "bare.png", "c.chr"};
    in.insert(in.end(), layout.begin(), layout.end());
    ASSERT_EQ(call(in), 0);
    EXPECT_EQ(read("c.chr"), tiles);
}

INSTANTIATE_TEST_SUITE_P(Rows, SheetForms, ::testing::ValuesIn(pictures::editor_forms()), kit::test::RowName{});

// An indexed picture as an editor may save it again: the palette's entries
// in its own order, or more of them. Export's colour number k is the new
// palette's entry `entry_of[k]`.
struct PaletteRow {
    std::string name;
    std::vector<pictures::Rgb> palette;
    std::vector<std::uint8_t> entry_of;
    std::vector<std::string> colours = {};  // export's and import's --colors
};
void PrintTo(const PaletteRow& r, std::ostream* os) { *os << r.name; }

const pictures::Rgb black = pictures::greys[0], grey = pictures::greys[1], light = pictures::greys[2],
                    white = pictures::greys[3], red = {0xFF, 0x00, 0x00};

const std::vector<PaletteRow> palettes = {
    {"the four in another order", {white, light, black, grey}, {2, 3, 1, 0}},
    {"one swap", {grey, black, light, white}, {1, 0, 2, 3}},
    {"a colour added after the four, unused", {black, grey, light, white, red}, {0, 1, 2, 3}},
    {"an unused colour first, so that one of the four is entry 4", {red, black, grey, light, white}, {1, 2, 3, 4}},
    {"the four after unused ones", {red, red, red, red, red, white, light, grey, black}, {8, 7, 6, 5}},
    // 0F and 0D are both black: the entries keep them apart where they are
    // their own colour numbers.
    {"two colours alike, in export's order", {black, black, light, white}, {0, 1, 2, 3}, {"--colors", "0F,0D,10,30"}},
};

class SheetPalettes : public ::testing::TestWithParam<PaletteRow> {};

TEST_P(SheetPalettes, Row) {
    const PaletteRow& r = GetParam();
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    const std::string tiles = rows::random_bytes(16 * 32, 13);
    write("a.chr", tiles);
    std::vector<std::string> out = {"export", "a.chr", "a.png"};
    out.insert(out.end(), r.colours.begin(), r.colours.end());
    ASSERT_EQ(call(out), 0);
    pictures::Picture p = pictures::load("a.png");
    ASSERT_FALSE(p.pixels.empty());
    for (std::uint8_t& v : p.pixels) v = r.entry_of.at(v);
    p.palette = r.palette;
    ASSERT_TRUE(pictures::save_indexed("edited.png", p, 8));
    write("b.chr", std::string(tiles.size(), '\0'));
    std::vector<std::string> in = {"import", "edited.png", "b.chr"};
    in.insert(in.end(), r.colours.begin(), r.colours.end());
    ASSERT_EQ(call(in), 0);
    EXPECT_EQ(read("b.chr"), tiles);
}

INSTANTIATE_TEST_SUITE_P(Rows, SheetPalettes, ::testing::ValuesIn(palettes), kit::test::RowName{});

// The colours of the picture are those asked for, from either palette.
TEST(SheetColours, ChosenFromThePalette) {
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    write("a.chr", std::string(16, '\0'));
    ASSERT_EQ(call({"export", "a.chr", "a.png"}), 0);
    pictures::Picture p = pictures::load("a.png");
    ASSERT_EQ(p.palette.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.palette[i].r, pictures::greys[i].r);
        EXPECT_EQ(p.palette[i].g, pictures::greys[i].g);
        EXPECT_EQ(p.palette[i].b, pictures::greys[i].b);
    }
    ASSERT_EQ(call({"export", "a.chr", "b.png", "--colors", "$16,27,0x30,3f"}), 0);
    p = pictures::load("b.png");
    ASSERT_EQ(p.palette.size(), 4u);
    EXPECT_EQ(p.palette[0].r, 0xA9);  // $16
    EXPECT_EQ(p.palette[1].g, 0x90);  // $27
    EXPECT_EQ(p.palette[2].b, 0xFF);  // $30
    EXPECT_EQ(p.palette[3].r, 0x00);  // $3F
    std::string pal;
    for (int i = 0; i < 64; ++i) pal += std::string{char(i), char(i + 64), char(i + 128)};
    write("mine.pal", pal);
    ASSERT_EQ(call({"export", "a.chr", "c.png", "--palette", "mine.pal", "--colors", "01,02,03,3F"}), 0);
    p = pictures::load("c.png");
    ASSERT_EQ(p.palette.size(), 4u);
    EXPECT_EQ(p.palette[0].r, 1);
    EXPECT_EQ(p.palette[0].g, 65);
    EXPECT_EQ(p.palette[3].b, 128 + 63);
    // Of eight palettes, one for each setting of the emphasis bits, the first.
    write("eight.pal", pal + std::string(7 * 192, '\x7F'));
    ASSERT_EQ(call({"export", "a.chr", "d.png", "--palette", "eight.pal", "--colors", "01,02,03,3F"}), 0);
    EXPECT_EQ(rows::read("d.png"), rows::read("c.png"));
}

}  // namespace
