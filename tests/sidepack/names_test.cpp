// The inner rules: file names safe on every system, and the manifest's
// texts of bytes.

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fdsdisk/names.h"
#include "sidepack/steps.h"
#include "tests/harness/harness.h"

namespace {

using kit::test::bytes;

// One row: the eight name bytes as the disk stores them, and the file name stem they must give,
// without the .BIN.
struct Stem {
    std::string name;
    std::string disk_name;
    std::string stem;
};
// googletest finds this by argument-dependent lookup and prints the row's name instead of raw
// bytes.
void PrintTo(const Stem& s, std::ostream* os) { *os << s.name; }

// The device check comes after the blanks are replaced: CON ended by a NUL is still a device name
// and gets an underscore, while "con     " has already become con_____ and needs none.
const std::vector<Stem> stems = {
    {"letters kept, case too", "Zelda-1.", "Zelda-1."},
    {"trailing blanks become underscores", "AB      ", "AB______"},
    {"white space and separators", "a\tb/c\\d:", "a_b_c_d_"},
    {"what Windows refuses", "<>\"|?*ok", "______ok"},
    {"control bytes and bytes from 0x80", bytes({0x01, 0x1F, 0x7F, 0x80, 0xFF, 'x', 'y', 'z'}), "__\x7F__xyz"},
    {"ends at the first NUL", bytes({'A', 'B', 0, 'C', 'D', 'E', 'F', 'G'}), "AB"},
    {"all NUL", std::string(8, '\0'), ""},
    {"device name", bytes({'C', 'O', 'N', 0, 0, 0, 0, 0}), "CON_"},
    {"device name and blanks: no device", "con     ", "con_____"},
    {"device name before a full stop", "com1.TXT", "com1_.TXT"},
    {"no device: COM0", "COM0    ", "COM0____"},
};

class PortableStem : public ::testing::TestWithParam<Stem> {};
TEST_P(PortableStem, Row) { EXPECT_EQ(fdsdisk::portable_file_stem(GetParam().disk_name), GetParam().stem); }
INSTANTIATE_TEST_SUITE_P(Rows, PortableStem, ::testing::ValuesIn(stems), kit::test::RowName{});

TEST(ByteText, EveryByteValueComesBack) {
    std::array<unsigned char, 256> all{};
    // Values from 0x80 up matter most here, as each takes two bytes in UTF-8.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<unsigned char>(i);
    std::array<unsigned char, 256> back{};
    // Without a successful conversion the comparison below would say nothing, hence ASSERT.
    ASSERT_TRUE(sidepack::text_bytes(sidepack::byte_text(all), back));
    EXPECT_EQ(all, back);
}

// When `taken` is false the expected bytes are unused and left empty.
struct Text {
    std::string name;
    std::string text;
    bool taken;
    std::string bytes;  // of a four-byte field
};
void PrintTo(const Text& t, std::ostream* os) { *os << t.name; }

// Length is counted in characters, not UTF-8 bytes: "\xC3\xA9Z" is three bytes of text but fills
// two of the field, E9 and Z, and two blanks follow. "\xC4\x80" is U+0100, the first character
// that no longer fits one byte.
const std::vector<Text> texts = {
    {"exact length", "ABCD", true, "ABCD"},
    {"shorter: blanks after", "AB", true, "AB  "},
    {"a character from U+0080 is one byte", "\xC3\xA9Z", true, bytes({0xE9, 'Z', ' ', ' '})},
    {"too long", "ABCDE", false, ""},
    {"a character above U+00FF", "\xC4\x80", false, ""},
    {"no UTF-8", "\xE9", false, ""},
    {"cut UTF-8", "AB\xC3", false, ""},
};

class TextBytes : public ::testing::TestWithParam<Text> {};
TEST_P(TextBytes, Row) {
    std::array<unsigned char, 4> field{};
    ASSERT_EQ(sidepack::text_bytes(GetParam().text, field), GetParam().taken);
    // After a refusal only the return value is checked, not what the field holds.
    if (GetParam().taken) {
        EXPECT_EQ(std::string(field.begin(), field.end()), GetParam().bytes);
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, TextBytes, ::testing::ValuesIn(texts), kit::test::RowName{});

}  // namespace
