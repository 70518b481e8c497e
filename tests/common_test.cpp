#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/cspace.h"
#include "common/failure.h"
#include "common/hexpairs.h"
#include "common/openfile.h"
#include "common/readline.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/textwriter.h"
#include "tests/harness/harness.h"

namespace {

struct HexRow {
    const char* text;
    std::int32_t value;
};

void PrintTo(const HexRow& r, std::ostream* os) { *os << '"' << r.text << '"'; }

class ScanHex : public ::testing::TestWithParam<HexRow> {};

TEST_P(ScanHex, ReadsLikeTheCScan) { EXPECT_EQ(kit::scanhex(GetParam().text), GetParam().value); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, ScanHex, ::testing::Values(
    HexRow{"8000", 0x8000},
    HexRow{"0x8000", 0x8000},
    HexRow{"0X8000", 0x8000},
    HexRow{"  \t7ff0", 0x7FF0},
    HexRow{"\n\v\f\r10", 0x10},
    HexRow{"\xA0" "10", 0},
    HexRow{"aBcD", 0xABCD},
    HexRow{"10zz", 0x10},
    HexRow{"$8000", 0},
    HexRow{"", 0},
    HexRow{"xyz", 0},
    HexRow{"0x", 0},
    HexRow{"0xg", 0},
    HexRow{"+1F", 0x1F},
    HexRow{"-1", -1},
    HexRow{"-0x10", -16},
    HexRow{"80000000", INT32_MIN},
    HexRow{"FFFFFFFF", -1},
    HexRow{"100000010", 0x10}),
    kit::test::RowName{});
// clang-format on

TEST(TextWriter, EndsEveryLineWithCrLf) {
    kit::test::ScratchDir dir;
    std::string path = dir.path() + "/t.txt";
    kit::TextWriter w(std::fopen(path.c_str(), "wb"));
    w.write("one\ntwo\n\n");
    w.put('x');
    w.put('\n');
    w.write(std::string(100000, 'a'));  // larger than the writer's buffer
    EXPECT_TRUE(w.close());
    EXPECT_EQ(dir.read("t.txt"), "one\r\ntwo\r\n\r\nx\r\n" + std::string(100000, 'a'));
}

TEST(TextWriter, RemembersAFailedWrite) {
    kit::TextWriter w(std::fopen("/dev/full", "wb"));
    w.write("lost\n");
    errno = 0;
    EXPECT_FALSE(w.close());
    EXPECT_EQ(errno, ENOSPC);
}

std::vector<std::string> lines_of(const std::string& text, kit::LineRead* last = nullptr) {
    kit::test::ScratchDir dir;
    dir.write("in", text);
    std::FILE* f = std::fopen((dir.path() + "/in").c_str(), "rb");
    std::vector<std::string> lines;
    std::string line;
    kit::LineRead r;
    while ((r = kit::read_line(f, line)) == kit::LineRead::line) lines.push_back(line);
    if (last) *last = r;
    std::fclose(f);
    return lines;
}

TEST(ReadLine, SplitsLinesOfEitherEnding) {
    using V = std::vector<std::string>;
    EXPECT_EQ(lines_of("a\nb\r\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(lines_of("a\n\n\r\n"), (V{"a", "", ""}));
    EXPECT_EQ(lines_of(""), V{});
    EXPECT_EQ(lines_of("cr\ralone\n"), V{"cr\ralone"});
    EXPECT_EQ(lines_of(std::string(300, 'x') + "\nnext"), (V{std::string(300, 'x'), "next"}));
}

TEST(ReadLine, TellsAReadErrorFromTheEnd) {
    kit::LineRead last{};
    lines_of("a\n", &last);
    EXPECT_EQ(last, kit::LineRead::end);
    std::FILE* f = std::fopen("/proc/self/mem", "rb");
    ASSERT_NE(f, nullptr);
    std::string line;
    EXPECT_EQ(kit::read_line(f, line), kit::LineRead::error);
    std::fclose(f);
}

TEST(OpenFile, RefusesADirectory) {
    kit::test::ScratchDir dir;
    errno = 0;
    EXPECT_EQ(kit::open_file(dir.path().c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

TEST(SameFile, FollowsLinksAndIgnoresMissingFiles) {
    kit::test::ScratchDir dir;
    dir.write("a", "x");
    std::string a = dir.path() + "/a";
    std::string b = dir.path() + "/b";
    EXPECT_TRUE(kit::same_file(a.c_str(), (dir.path() + "/./a").c_str()));
    EXPECT_FALSE(kit::same_file(a.c_str(), b.c_str()));
    dir.write("b", "x");
    EXPECT_FALSE(kit::same_file(a.c_str(), b.c_str()));
}

// The C locale's own isspace is the measure: the program's locale may
// differ, the tests' is the C one.
TEST(CSpace, IsTheCLocalesWhiteSpace) {
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(kit::is_c_space(static_cast<unsigned char>(c)), std::isspace(c) != 0) << "byte " << c;
}

TEST(HexPairs, LieInMemoryInTheOrderWritten) {
    char text[4];
    kit::put_hex_pair(kit::put_hex_pair(text, 0x0F, kit::upper_hex), 0xA1, kit::lower_hex);
    EXPECT_EQ(std::string(text, 4), "0Fa1");
}

TEST(FirstFailure, KeepsTheFirstCause) {
    kit::FirstFailure f;
    errno = ENOSPC;
    EXPECT_TRUE(f.check(true));
    EXPECT_FALSE(f.failed());
    errno = EBADF;
    EXPECT_FALSE(f.check(false));
    errno = ENOSPC;
    f.check(false);
    f.record(EPERM);
    EXPECT_TRUE(f.failed());
    EXPECT_EQ(f.cause(), EBADF);
}

TEST(FirstFailure, NamesACauseWhenTheCallLeftNone) {
    kit::FirstFailure f;
    errno = 0;
    f.check(false);
    EXPECT_EQ(f.cause(), EIO);
}

std::string written_by(void (*writer)(std::FILE*)) {
    std::FILE* f = std::tmpfile();
    writer(f);
    std::rewind(f);
    std::string s;
    for (int c; (c = std::getc(f)) != EOF;) s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
}

const std::string long_name(300, 'n');

TEST(Reportf, WritesTheWholeMessageAndTheCause) {
    auto writer = [](std::FILE* f) {
        kit::reportf(f, ENOSPC, "Could not open %s at %04X!\n", long_name.c_str(), 0xAu);
    };
    EXPECT_EQ(written_by(writer), "Could not open " + long_name + " at 000A!\n: " + std::strerror(ENOSPC) + "\n");
}

TEST(TextWriter, PrintsAFormatWhole) {
    kit::test::ScratchDir dir;
    std::string path = dir.path() + "/t.txt";
    kit::TextWriter w(std::fopen(path.c_str(), "wb"));
    w.writef("; %s from %X\n", long_name.c_str(), 0x8000u);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(dir.read("t.txt"), "; " + long_name + " from 8000\r\n");
}

}  // namespace
