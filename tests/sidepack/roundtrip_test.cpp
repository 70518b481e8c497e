// unpack then pack gives the image back byte for byte, whatever its sides
// hold; the two forms convert into each other; an edited file packs and
// lists with its new length.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/pathname.h"
#include "fixtures/diskimage.h"
#include "sidereel/sidereel.h"
#include "tests/sidepack/sidepack_rows.h"

namespace {

using fixture::disk_header;
using fixture::file;
using fixture::file_amount;
using fixture::file_header;
using fixture::image;
using fixture::side;
using kit::test::bytes;

// The tails below are placed by counting back from this size, so they end on the side's last byte.
constexpr std::size_t side_size = fixture::side_size;

// The side's blocks, then `tail` ending exactly at the side's end.
std::string side_ending(const std::vector<std::string>& blocks, const std::string& tail) {
    // The tail overwrites bytes of the finished side, so the length stays the same, but a block
    // reaching into the last tail.size() bytes would be damaged. A tail longer than the side makes
    // the unsigned subtraction wrap, and replace throws.
    std::string s = side(blocks);
    s.replace(side_size - tail.size(), tail.size(), tail);
    return s;
}

std::string usual_side(int files = 2) {
    std::vector<std::string> blocks = {disk_header(), file_amount(files)};
    // Adding 1000 and dropping the first digit pads the number: f = 1 gives "1001", then "001",
    // and so the name "FILE001 " of exactly eight bytes. From f = 1000 on the names would repeat.
    for (int f = 0; f < files; ++f)
        blocks.push_back(file(f, "FILE" + std::to_string(1000 + f).substr(1) + " ", "data"));
    return side(blocks);
}

// The sides stand back to back, without the 16 bytes that image() puts in front of them.
std::string headerless(const std::vector<std::string>& sides) {
    std::string all;
    for (const auto& s : sides) all += s;
    return all;
}

// All sides are the same and hold one file each. The container counts its sides in one byte, so
// 255 is the limit here and the row with 256 sides uses headerless().
std::string many_sides(int count) {
    return image(std::vector<std::string>(static_cast<std::size_t>(count), usual_side(1)));
}

struct Trip {
    std::string name;
    std::string image;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Trip.
// Without it a failing row is printed as raw object bytes.
void PrintTo(const Trip& t, std::ostream* os) { *os << t.name; }

// A file header whose data block would run past the side's end.
std::string past_the_end() {
    std::string s = side({disk_header(), file_amount(1)});
    const std::string h = file_header(0, "LONG    ", 0x100);
    s.replace(side_size - h.size() - 10, h.size(), h);
    s[side_size - 10] = 0x04;
    return s;
}

// Each image must unpack with exit code 0, the damaged ones too: whatever the block walk cannot
// use has to be kept somewhere in the unpacked directory, or pack could not restore it.
const std::vector<Trip> trips = {
    {"usual side", image({usual_side()})},
    {"no sides", image({})},
    {"255 sides", many_sides(255)},
    {"hidden files past the file amount", image({side({disk_header(), file_amount(1), file(0, "SHOWN   ", "a"),
                                                      file(1, "HIDDEN  ", "bb"), file(2, "HIDDEN2 ", "ccc")})})},
    {"file amount larger than the files present",
     image({side({disk_header(), file_amount(200), file(0, "ONLY    ", "x")})})},
    {"no files at all", image({side({disk_header(), file_amount(0)})})},
    {"bytes after the last block", image({side_ending({disk_header(), file_amount(0)}, "\x01trailing\x05")})},
    {"padding that is not zero", image({side_ending({disk_header(), file_amount(0)}, std::string(60000, '\xFF'))})},
    {"end mark FF", image({side({disk_header(), file_amount(1), file(0, "A       ", "a"), bytes({0xFF})})})},
    {"duplicate names, also apart only in case",
     image({side({disk_header(), file_amount(4), file(0, "SAME    ", "1"), file(1, "SAME    ", "22"),
                  file(2, "same    ", "333"), file(3, "SAME_2  ", "4444")})})},
    {"names with bytes that are not printable",
     image({side({disk_header({.game = bytes({0x00, 0x80, 0xFF, '"'})}), file_amount(4),
                  file(0, bytes({0, 1, 2, 3, 0x7F, 0x80, 0xC3, 0xFF}), "a"), file(1, "a/b\\c:d*", "b"),
                  file(2, "CON     ", "c"), file(3, std::string(8, '\0'), "d")})})},
    {"side that is all zeros", image({side({})})},
    {"side that does not begin with a disk info block", image({side_ending({}, "\x03garbage")})},
    {"disk info block with a wrong identification", image({side({disk_header({.id = "*NINTENDO-HVX*"})})})},
    {"blocks that end early: a disk info block alone", image({side({disk_header()})})},
    {"a second file amount block breaks the walk off",
     image({side({disk_header(), file_amount(1), file(0, "A       ", "a"), file_amount(3), file(1, "B       ", "b")})})},
    {"file header without its data block", image({side({disk_header(), file_amount(1), file_header(0, "A", 3)})})},
    {"file data block past the side's end", image({past_the_end()})},
    {"file data block one byte past the side's end", [] {
         // The disk info block takes 56 bytes, the file amount block 2, and the file header with
         // the data block's type byte 17. The contents get the rest, 65500 - 75 = 65425 bytes, so
         // the file ends exactly on the side's last byte until its size is raised.
         std::string s = side({disk_header(), file_amount(1), file(0, "NEAR    ", std::string(side_size - 56 - 2 - 17, 'n'))});
         // The file header begins at 56 + 2 = 58 and holds the low byte of the size at its offset
         // 13. 65425 is 0xFF91, so one more is 0xFF92 and nothing carries into the high byte.
         s[56 + 2 + 13] = static_cast<char>(s[56 + 2 + 13] + 1);  // the size stored, one more
         return image({s});
     }()},
    {"file header cut by the side's end",
     image({side_ending({disk_header(), file_amount(1)}, file_header(0, "CUT     ", 4).substr(0, 9))})},
    {"blocks fill the side exactly",
     image({side({disk_header(), file_amount(1), file(0, "FULL    ", std::string(side_size - 56 - 2 - 17, 'F'))})})},
    {"file of size 0", image({side({disk_header(), file_amount(1), file(0, "EMPTY   ", "")})})},
    {"container bytes 5 to 15 kept", [] {
         // Bytes 0 to 4, the signature and the side count, stay as they are. The others become
         // 0xA5 to 0xAF, all different and none zero, so a byte that is dropped, cleared or moved
         // shows in the comparison.
         std::string i = image({usual_side()});
         for (int b = 5; b < 16; ++b) i[static_cast<std::size_t>(b)] = static_cast<char>(0xA0 + b);
         return i;
     }()},
    {"headerless, one side", headerless({usual_side()})},
    {"headerless, 256 sides: more than a container counts", headerless(std::vector<std::string>(256, usual_side(1)))},
    {"headerless, damaged second side", headerless({usual_side(), side_ending({disk_header()}, "\x07\x07")})},
};

class RoundTrip : public ::testing::TestWithParam<Trip> {};

TEST_P(RoundTrip, Row) {
    kit::test::ScratchDir dir;
    dir.write("img.fds", GetParam().image);
    auto unpack = kit::test::run_in(dir, rows::core, {"unpack", "img.fds", "d"});
    // The later steps need the unpacked directory, so a failure here ends the row instead of
    // causing a string of others.
    ASSERT_EQ(unpack.exit_code, 0) << unpack.err;
    EXPECT_TRUE(dir.exists("d/disk.json"));
    auto pack = kit::test::run_in(dir, rows::core, {"pack", "d", "out.fds"});
    ASSERT_EQ(pack.exit_code, 0) << pack.err;
    // The images are compared inside EXPECT_TRUE because EXPECT_EQ would print both on a mismatch,
    // and 255 sides come to 16 + 255 * 65500 = 16702516 bytes.
    EXPECT_TRUE(dir.read("out.fds") == GetParam().image) << "the image did not come back byte for byte";
    // Nothing changed, so nothing to say before the closing line.
    EXPECT_EQ(pack.out.substr(0, 7), "Packed ") << pack.out;

    // The sizes are the data files' lengths, so a manifest without them
    // packs the same.
    nlohmann::json manifest = nlohmann::json::parse(dir.read("d/disk.json"));
    // On a side without one of the lists, operator[] would add it as null, which the inner loop
    // treats as empty. The loop variables hide the fixture functions side and file.
    for (auto& side : manifest["sides"])
        for (const char* list : {"files", "hidden_files"})
            for (auto& file : side[list]) file.erase("size");
    dir.write("d/disk.json", manifest.dump(2));
    // This pack reads the same directory again and writes over the out.fds of the first one.
    auto sizeless = kit::test::run_in(dir, rows::core, {"pack", "d", "out.fds"});
    ASSERT_EQ(sizeless.exit_code, 0) << sizeless.err;
    // The same output also means that pack does not remark on the missing sizes.
    EXPECT_EQ(sizeless.out, pack.out);
    EXPECT_TRUE(dir.read("out.fds") == GetParam().image) << "the image without sizes differs";
}

INSTANTIATE_TEST_SUITE_P(Rows, RoundTrip, ::testing::ValuesIn(trips), kit::test::RowName{});

// Each form into the other and back, nothing lost on the way.
struct Conversion {
    std::string name;
    std::string from;
    // The form that the first pack is told to write.
    std::string option;
    std::string to;
};
void PrintTo(const Conversion& c, std::ostream* os) { *os << c.name; }

// The sides hold two and three files, so sides that are swapped or repeated on the way change the
// image.
const std::string two_sides_fwnes = image({usual_side(), usual_side(3)});
// These are the same sides without a container. For the row that turns this into fwNES, pack has
// to make up the same 16 bytes that fixture::image writes.
const std::string two_sides_headerless = headerless({usual_side(), usual_side(3)});

const std::vector<Conversion> conversions = {
    {"fwNES to headerless", two_sides_fwnes, "--headerless", two_sides_headerless},
    {"headerless to fwNES", two_sides_headerless, "--fwnes", two_sides_fwnes},
    {"fwNES kept fwNES", two_sides_fwnes, "--fwnes", two_sides_fwnes},
    {"headerless kept headerless", two_sides_headerless, "--headerless", two_sides_headerless},
};

class Convert : public ::testing::TestWithParam<Conversion> {};

TEST_P(Convert, Row) {
    const Conversion& c = GetParam();
    kit::test::ScratchDir dir;
    dir.write("img.fds", c.from);
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"unpack", "img.fds", "d"}).exit_code, 0);
    // The option may stand anywhere.
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"pack", c.option, "d", "out.fds"}).exit_code, 0);
    EXPECT_TRUE(dir.read("out.fds") == c.to);
    // And back the other way, from the converted image.
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"unpack", "out.fds", "e"}).exit_code, 0);
    // This is the opposite of the option, not of the form the row began with. For a row that keeps
    // its form, the second pack is therefore the one that converts.
    const std::string back = c.option == "--fwnes" ? "--headerless" : "--fwnes";
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"pack", "e", "back.fds", back}).exit_code, 0);
    // A converting row must end where it began. A keeping row ends in the other form: "fwNES kept
    // fwNES" goes back with "--headerless" and must give two_sides_headerless.
    EXPECT_TRUE(dir.read("back.fds") ==
                (c.to == c.from ? (back == "--fwnes" ? two_sides_fwnes : two_sides_headerless) : c.from));
}

INSTANTIATE_TEST_SUITE_P(Rows, Convert, ::testing::ValuesIn(conversions), kit::test::RowName{});

// A file replaced by one of another length: sidereel lists the new size and
// extracts exactly the new bytes, and every other file as it was.
TEST(EditedFile, PacksAndListsWithItsNewLength) {
    kit::test::ScratchDir dir;
    // One file stands before the edited one and one after it, so a wrong length would show in what
    // is read for THIRD.
    dir.write("img.fds", image({side({disk_header(), file_amount(3), file(0, "FIRST   ", "abc"),
                                      file(1, "SECOND  ", "defgh"), file(2, "THIRD   ", "ij")})}));
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"unpack", "img.fds", "d"}).exit_code, 0);
    // These are 30 bytes in place of the 5 in "defgh". A text-mode read or write on Windows would
    // change the CR LF, and the length with it.
    const std::string edited = "a new and longer second file\r\n";
    // Blanks in the name are underscores in the file name. The manifest is left alone and still
    // describes the old file.
    dir.write("d/DISK_00/SECOND__.BIN", edited);
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"pack", "d", "out.fds"}).exit_code, 0);

    auto listed = kit::test::run_in(dir, sidereel::run, {"out.fds", "-o", "x"});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    char size_line[64];
    // Four hex digits with leading zeros: 30 bytes are listed as $001E.
    std::snprintf(size_line, sizeof size_line, "File Size:                     $%04zX\n", edited.size());
    const auto second = listed.out.find("SECOND  ");
    ASSERT_NE(second, std::string::npos);
    // The first size line after the name must be the one with the new size. Comparing positions
    // keeps the same text under a later file from passing for it.
    EXPECT_EQ(listed.out.find(size_line, second), listed.out.find("File Size:", second)) << listed.out;
    EXPECT_EQ(dir.read("x/DISK_00/SECOND__.BIN"), edited);
    EXPECT_EQ(dir.read("x/DISK_00/FIRST___.BIN"), "abc");
    EXPECT_EQ(dir.read("x/DISK_00/THIRD___.BIN"), "ij");
}

}  // namespace

namespace {

// Any name, on Windows too: the image, the directory and the output named
// in Japanese and with an accent, as the command line gives them (UTF-8).
TEST(RoundTrip, NamesOutsideAnyCodePage) {
    kit::test::ScratchDir dir;
    // The qualifier is needed: the variable is already in scope in its own initializer and hides
    // the fixture function.
    const std::string image = fixture::image({usual_side()});
    // A hex escape takes in every hex digit after it, so each of these must be followed by a
    // backslash, another character such as the full stop, or the end of the literal.
    const std::string in = "\xE3\x82\xBC\xE3\x83\xAB\xE3\x83\x80.fds";            // ゼルダ.fds
    const std::string tree = "\xE3\x83\x87\xE3\x82\xA3\xE3\x82\xB9\xE3\x82\xAF";  // ディスク
    const std::string out = "Caf\xC3\xA9.fds";                                    // Café.fds
    const std::filesystem::path base = std::filesystem::path(dir.path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before unpack opens it.
    std::ofstream(base / kit::native_path(in), std::ios::binary) << image;
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"unpack", in, tree}).exit_code, 0);
    EXPECT_TRUE(std::filesystem::exists(base / kit::native_path(tree) / "disk.json"));
    ASSERT_EQ(kit::test::run_in(dir, rows::core, {"pack", tree, out}).exit_code, 0);
    std::ifstream packed(base / kit::native_path(out), std::ios::binary);
    // istreambuf_iterator hands over the bytes as they are; istream_iterator would skip white
    // space.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(packed), {}) == image);
}

}  // namespace
