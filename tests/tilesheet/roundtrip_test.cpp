// Export then import gives back the same bytes: random tiles of many
// lengths, in both orders and several widths, a range inside a larger file,
// the CHR ROM of a built ROM, and the CHR file of a built disk image.

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/diskimage.h"
#include "sidepack/sidepack.h"
#include "tests/tilesheet/pictures.h"
#include "tests/tilesheet/tilesheet_rows.h"

namespace {

using rows::call;
using rows::read;
using rows::write;

// Drives tilesheet's command line in a scratch directory and compares files before and after. Each
// import goes into a target of the right size whose tile bytes were first overwritten, so a match
// shows that the import wrote them. Bytes around the tiles are kept the same in the target, so the
// whole-file comparison also catches a write outside the range. Shapes and ROM headers feed two
// parameterised suites; the disk image is a single test that also runs sidepack.
struct Shape {
    std::size_t tiles;
    unsigned width;
    bool tall;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Shape.
void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.tiles << "_tiles_" << s.width << "_across" << (s.tall ? "_tall" : "");
}

// Counts sit on and beside full rows: 15, 16 and 17 around one row of 16, 31 and 33 around one row
// of 16 pairs.
std::vector<Shape> shapes() {
    std::vector<Shape> all;
    for (std::size_t tiles : {1, 2, 3, 15, 16, 17, 31, 33, 256, 513})
        for (unsigned width : {1u, 3u, 16u, 32u})
            for (bool tall : {false, true}) all.push_back({tiles, width, tall});
    return all;
}

class SheetRoundTrip : public ::testing::TestWithParam<Shape> {};

// The whole file, and then a range of it between other bytes.
TEST_P(SheetRoundTrip, Row) {
    const Shape& s = GetParam();
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    const std::string tiles = rows::random_bytes(16 * s.tiles, unsigned(s.tiles * 131 + s.width));
    const std::string width = std::to_string(s.width);
    std::vector<std::string> layout = {"--width", width};
    if (s.tall) layout.push_back("--tall");
    auto with = [&](std::vector<std::string> args) {
        args.insert(args.end(), layout.begin(), layout.end());
        return args;
    };

    write("a.chr", tiles);
    ASSERT_EQ(call(with({"export", "a.chr", "a.png"})), 0);
    const pictures::Picture p = pictures::load("a.png");
    EXPECT_EQ(p.width, 8 * s.width);
    const std::size_t cells =
        (s.tall ? (s.tiles + 2 * s.width - 1) / (2 * s.width) * 2 : (s.tiles + s.width - 1) / s.width);
    EXPECT_EQ(p.height, 8 * cells);
    write("b.chr", std::string(tiles.size(), '\0'));
    ASSERT_EQ(call(with({"import", "a.png", "b.chr"})), 0);
    EXPECT_EQ(read("b.chr"), tiles);
    // The picture holds its layout: no options are needed to read it back.
    write("e.chr", std::string(tiles.size(), '\0'));
    ASSERT_EQ(call({"import", "a.png", "e.chr"}), 0);
    EXPECT_EQ(read("e.chr"), tiles);

    // A range at an odd offset, between bytes that must stay.
    const std::string before = rows::random_bytes(37, 1), after = rows::random_bytes(21, 2);
    write("c.bin", before + tiles + after);
    char length[32];
    std::snprintf(length, sizeof length, "%zX", tiles.size());
    ASSERT_EQ(call(with({"export", "c.bin", "c.png", "--offset", "0x25", "--length", std::string("$") + length})), 0);
    EXPECT_EQ(read("c.png"), read("a.png"));
    write("d.bin", before + std::string(tiles.size(), '\x55') + after);
    ASSERT_EQ(call(with({"import", "c.png", "d.bin", "--offset", "25", "--length", length})), 0);
    EXPECT_EQ(read("d.bin"), before + tiles + after);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SheetRoundTrip, ::testing::ValuesIn(shapes()), kit::test::RowName{});

// Other colours and pairs, kept in the picture and read back without
// options; the layout's text chunk moved after the pixels is read too late
// to go by, so that the options must say what it says.
TEST(SheetLayout, KeptInThePicture) {
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    const std::string tiles = rows::random_bytes(16 * 20, 17);
    const std::vector<std::string> layout = {"--width", "3", "--tall", "--colors", "0F,16,27,30"};
    write("a.chr", tiles);
    std::vector<std::string> out = {"export", "a.chr", "a.png"};
    out.insert(out.end(), layout.begin(), layout.end());
    ASSERT_EQ(call(out), 0);
    write("b.chr", std::string(tiles.size(), '\0'));
    ASSERT_EQ(call({"import", "a.png", "b.chr"}), 0);
    EXPECT_EQ(read("b.chr"), tiles);

    pictures::Picture p = pictures::load("a.png");
    ASSERT_EQ(p.text, "--width 3 --tall --colors 0F,16,27,30");
    ASSERT_TRUE(
        pictures::save("late.png", p, {"indexed, text last", PNG_COLOR_TYPE_PALETTE, 2, false, false, false, true}));
    write("c.chr", std::string(tiles.size(), '\0'));
    EXPECT_EQ(call({"import", "late.png", "c.chr"}), 5);
    EXPECT_EQ(read("c.chr"), std::string(tiles.size(), '\0'));
    std::vector<std::string> in = {"import", "late.png", "c.chr"};
    in.insert(in.end(), layout.begin(), layout.end());
    ASSERT_EQ(call(in), 0);
    EXPECT_EQ(read("c.chr"), tiles);
}

// An iNES ROM: header, trainer, PRG ROM, CHR ROM and bytes after it.
struct Rom {
    std::string name;
    std::string header;
    std::size_t before_chr;  // header, trainer and PRG ROM
    std::size_t chr;
};
void PrintTo(const Rom& r, std::ostream* os) { *os << r.name; }

// `bytes` start at header byte 4, right after the four of the signature; those not given are zero.
std::string header(std::initializer_list<int> bytes) {
    std::string h = "NES\x1A";
    for (int b : bytes) h.push_back(static_cast<char>(b));
    h.resize(16, '\0');
    return h;
}

// Byte 5 is the CHR size in 8 KiB units, and the high nibble of byte 9 extends it: 2 and 0x10 give
// 0x102 units. With that nibble F, byte 5 is exponent and multiplier instead: (12 << 2) | 1 is
// 2^12 * (1 * 2 + 1) = 12288 bytes.
const std::vector<Rom> roms = {
    {"NROM, 32 KiB PRG and 8 KiB CHR", header({2, 1}), 16 + 32768, 8192},
    {"a trainer before the PRG ROM", header({1, 2, 0x04}), 16 + 512 + 16384, 16384},
    {"NES 2.0 sizes in the high nibbles", header({1, 2, 0, 0x08, 0, 0x10}), 16 + 16384, (0x102) * 8192},
    {"NES 2.0 exponent form of the CHR size", header({1, (12 << 2) | 1, 0, 0x08, 0, 0xF0}), 16 + 16384, 3 * 4096},
};

class InesRoundTrip : public ::testing::TestWithParam<Rom> {};

TEST_P(InesRoundTrip, Row) {
    const Rom& r = GetParam();
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    // The header is counted in before_chr but written separately, hence the 16 less.
    const std::string rest = rows::random_bytes(r.before_chr - 16, 3);
    const std::string chr = rows::random_bytes(r.chr, 4);
    const std::string tail = "INST";
    write("game.nes", r.header + rest + chr + tail);
    ASSERT_EQ(call({"export", "--ines", "game.nes", "chr.png", "--width", "32"}), 0);
    // 16 bytes a tile, 32 tiles a row, 8 pixels high: 8192 bytes make 16 rows, 128 pixels. Every
    // size in the table fills whole rows, so nothing needs rounding up.
    EXPECT_EQ(pictures::load("chr.png").height, r.chr / 16 / 32 * 8);
    write("new.nes", r.header + rest + std::string(r.chr, '\0') + tail);
    ASSERT_EQ(call({"import", "chr.png", "--ines", "new.nes"}), 0);
    EXPECT_EQ(read("new.nes"), read("game.nes"));
}

INSTANTIATE_TEST_SUITE_P(Roms, InesRoundTrip, ::testing::ValuesIn(roms), kit::test::RowName{});

// A disk's CHR file, unpacked by sidepack, through a picture and back: the
// image packs again byte for byte.
TEST(FdsRoundTrip, CharacterFile) {
    kit::test::ScratchDir dir;
    kit::test::WorkingDirectory inside(dir.path());
    const std::string chr = rows::random_bytes(8192, 5);
    const std::string image = fixture::image({fixture::side(
        {fixture::disk_header(), fixture::file_amount(2),
         fixture::file({.number = 0, .id = 0, .name = "MAIN    ", .address = 0x6000, .kind = 0}, "program"),
         fixture::file({.number = 1, .id = 1, .name = "CHR     ", .address = 0x0000, .kind = 1}, chr)})});
    write("game.fds", image);
    std::vector<const char*> unpack = {"unpack", "game.fds", "game"};
    std::FILE* console = kit::test::platform::temporary_file();
    ASSERT_EQ(sidepack::run(unpack, console, console), 0);
    ASSERT_EQ(read("game/DISK_00/CHR_____.BIN"), chr);
    ASSERT_EQ(call({"export", "game/DISK_00/CHR_____.BIN", "chr.png"}), 0);
    // Cleared so that the packed image can match only if the import restores the contents.
    write("game/DISK_00/CHR_____.BIN", std::string(8192, '\0'));
    ASSERT_EQ(call({"import", "chr.png", "game/DISK_00/CHR_____.BIN"}), 0);
    std::vector<const char*> pack = {"pack", "game", "again.fds"};
    ASSERT_EQ(sidepack::run(pack, console, console), 0);
    std::fclose(console);
    EXPECT_EQ(read("again.fds"), image);
}

}  // namespace
