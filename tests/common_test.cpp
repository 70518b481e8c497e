/*
 * Tests the shared kit helpers one by one, then runs whole programs through kit::run_main. Tables
 * of rows feed the parameterized tests, and each row type has a PrintTo so that a failing row is
 * shown readably. The helper tests write into a scratch directory or a temporary file and compare
 * the exact bytes, or check the result together with errno. The program rows go through
 * through_main(), which builds an argv as main would receive it and hands the core the streams of
 * the row.
 */
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/binaryfile.h"
#include "common/closefile.h"
#include "common/cspace.h"
#include "common/failure.h"
#include "common/hexpairs.h"
#include "common/ines.h"
#include "common/openfile.h"
#include "common/readline.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/standardoptions.h"
#include "common/textwriter.h"
#include "rowdump/rowdump.h"
#include "seamwalk/seamwalk.h"
#include "sidereel/sidereel.h"
#include "spanlist/spanlist.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

namespace {

struct HexRow {
    const char* text;
    std::int32_t value;
};

// The quotes make leading blanks and the empty text visible in a failure message.
void PrintTo(const HexRow& r, std::ostream* os) { *os << '"' << r.text << '"'; }

class ScanHex : public ::testing::TestWithParam<HexRow> {};

// The rows fix the edge cases: reading stops at the first character that is no hex digit, text
// without a digit gives 0, and only the low 32 bits are kept as a signed value. So "FFFFFFFF"
// gives -1, and "100000010" loses its ninth digit and gives 0x10.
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

struct InesRow {
    const char* name;
    // Bytes a row leaves out are zero.
    std::array<unsigned char, 16> header;
    // Empty when the header must be refused.
    std::optional<kit::InesLayout> layout;
};

void PrintTo(const InesRow& r, std::ostream* os) { *os << r.name; }

class InesHeader : public ::testing::TestWithParam<InesRow> {};

// Sizes come in units of 0x4000 for PRG and 0x2000 for CHR. In "nes2_high_nibbles" byte 9 is 0x21:
// its low nibble makes the PRG count 0x101 and its high nibble the CHR count 0x202. In
// "nes2_exponent" E is 14 and MM is 1, which gives 2^14 * 3 = 3 << 14. With E = 63 and MM = 3 the
// product would not fit 64 bits, and the expected size is 2^62.
TEST_P(InesHeader, GivesTheRomsPlaces) {
    const auto got = kit::ines_layout(GetParam().header);
    const auto& want = GetParam().layout;
    // Stops the test on a mismatch, so that neither optional is read below while it is empty.
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!want) return;
    EXPECT_EQ(got->prg_offset, want->prg_offset);
    EXPECT_EQ(got->prg_size, want->prg_size);
    EXPECT_EQ(got->chr_size, want->chr_size);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, InesHeader, ::testing::Values(
    InesRow{"ines", {'N', 'E', 'S', 0x1A, 2, 1}, kit::InesLayout{16, 0x8000, 0x2000}},
    InesRow{"trainer", {'N', 'E', 'S', 0x1A, 1, 0, 0x04}, kit::InesLayout{16 + 512, 0x4000, 0}},
    // Byte 9's nibbles count only in NES 2.0 (byte 7's bits 3-2 = 10).
    InesRow{"ines_ignores_byte_9", {'N', 'E', 'S', 0x1A, 1, 1, 0, 0, 0, 0x11}, kit::InesLayout{16, 0x4000, 0x2000}},
    InesRow{"nes2_high_nibbles", {'N', 'E', 'S', 0x1A, 1, 2, 0, 0x08, 0, 0x21}, kit::InesLayout{16, 0x101 * 0x4000, 0x202 * 0x2000}},
    // $F: 2^E * (2 * MM + 1), E and MM from the low byte.
    InesRow{"nes2_exponent", {'N', 'E', 'S', 0x1A, 14 << 2 | 1, 0, 0, 0x08, 0, 0x0F}, kit::InesLayout{16, 3 << 14, 0}},
    InesRow{"nes2_exponent_past_any_file", {'N', 'E', 'S', 0x1A, 63 << 2 | 3, 63 << 2 | 3, 0, 0x08, 0, 0xFF},
            kit::InesLayout{16, std::uint64_t{1} << 62, std::uint64_t{1} << 62}},
    InesRow{"no_signature", {'N', 'E', 'S', 0x1B, 2, 1}, std::nullopt},
    InesRow{"fds_image", {'F', 'D', 'S', 0x1A, 1}, std::nullopt}
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(TextWriter, EndsEveryLineWithCrLf) {
    kit::test::ScratchDir dir;
    std::string path = dir.path() + "/t.txt";
    // Opened in binary mode, so the carriage returns found in the file can only come from the
    // writer.
    kit::TextWriter w(std::fopen(path.c_str(), "wb"));
    w.write("one\ntwo\n\n");
    w.put('x');
    w.put('\n');
    w.write(std::string(100000, 'a'));  // larger than the writer's buffer
    EXPECT_TRUE(w.close());
    EXPECT_EQ(dir.read("t.txt"), "one\r\ntwo\r\n\r\nx\r\n" + std::string(100000, 'a'));
}

TEST(TextWriter, RemembersAFailedWrite) {
    // Every write to /dev/full fails with ENOSPC, though buffering may put the failure off until
    // the flush.
    kit::TextWriter w(std::fopen("/dev/full", "wb"));
    w.write("lost\n");
    // Cleared after the write, so the ENOSPC expected below must be set by close() itself, whether
    // the failure came early or late.
    errno = 0;
    EXPECT_FALSE(w.close());
    EXPECT_EQ(errno, ENOSPC);
}

#if KIT_TEST_COOKIE_STREAMS
// A stream that takes every write and fails its close, as a file system may
// when the write-back fails: fclose's own result is then the only sign.
std::FILE* failing_close() {
    cookie_io_functions_t io{};
    // Reports all bytes as taken, so no write or flush shows an error.
    io.write = [](void*, const char*, std::size_t size) { return static_cast<ssize_t>(size); };
    io.close = [](void*) {
        errno = EIO;
        return -1;
    };
    // The callbacks keep no state, so the cookie can be null.
    return fopencookie(nullptr, "w", io);
}

TEST(CloseWritten, TellsAFailedClose) {
    std::FILE* f = failing_close();
    std::fputs("data", f);
    // Cleared so that a value left from earlier cannot pass for the cause of the close.
    errno = 0;
    EXPECT_FALSE(kit::close_written(f));
    EXPECT_EQ(errno, EIO);
}

TEST(TextWriter, TellsAFailedClose) {
    kit::TextWriter w(failing_close());
    w.write("data\n");
    errno = 0;
    EXPECT_FALSE(w.close());
    EXPECT_EQ(errno, EIO);
}
#endif

// Gives the lines that read_line finds in a file holding `text`. `last`, when given, receives the
// result that ended the loop, which tells the end of the file from an error.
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
    // A line ending closes a line and does not open another: three endings give three lines, with
    // no empty fourth.
    EXPECT_EQ(lines_of("a\n\n\r\n"), (V{"a", "", ""}));
    EXPECT_EQ(lines_of(""), V{});
    // A carriage return is dropped only as part of a line ending; inside a line it is kept.
    EXPECT_EQ(lines_of("cr\ralone\n"), V{"cr\ralone"});
    EXPECT_EQ(lines_of(std::string(300, 'x') + "\nnext"), (V{std::string(300, 'x'), "next"}));
}

TEST(ReadLine, TellsAReadErrorFromTheEnd) {
    kit::LineRead last{};
    lines_of("a\n", &last);
    EXPECT_EQ(last, kit::LineRead::end);
    // Opening this file succeeds, but a read at offset 0 fails because nothing is mapped at that
    // address. That yields a read error without a faulty disk.
    std::FILE* f = std::fopen("/proc/self/mem", "rb");
    ASSERT_NE(f, nullptr);
    std::string line;
    EXPECT_EQ(kit::read_line(f, line), kit::LineRead::error);
    std::fclose(f);
}

TEST(OpenFile, RefusesADirectory) {
    kit::test::ScratchDir dir;
    errno = 0;
    // On Linux a plain fopen for reading accepts a directory and only the later read fails, so the
    // refusal has to come from open_file.
    EXPECT_EQ(kit::open_file(dir.path().c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
}

TEST(SameFile, FollowsLinksAndIgnoresMissingFiles) {
    kit::test::ScratchDir dir;
    dir.write("a", "x");
    std::string a = dir.path() + "/a";
    std::string b = dir.path() + "/b";
    // Another spelling of the path still leads to the same file.
    EXPECT_TRUE(kit::same_file(a.c_str(), (dir.path() + "/./a").c_str()));
    EXPECT_FALSE(kit::same_file(a.c_str(), b.c_str()));
    dir.write("b", "x");
    // Equal contents do not make two files the same one.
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
    // Each call returns the place after its two characters, so calls can be nested; the inner one
    // writes "0F" first. No terminator is written, hence the explicit length below.
    kit::put_hex_pair(kit::put_hex_pair(text, 0x0F, kit::upper_hex), 0xA1, kit::lower_hex);
    EXPECT_EQ(std::string(text, 4), "0Fa1");
}

TEST(FirstFailure, KeepsTheFirstCause) {
    kit::FirstFailure f;
    // A leftover errno must not be recorded when the checked call succeeded.
    errno = ENOSPC;
    EXPECT_TRUE(f.check(true));
    EXPECT_FALSE(f.failed());
    errno = EBADF;
    EXPECT_FALSE(f.check(false));
    // Neither this later failure nor the cause recorded directly may replace EBADF.
    errno = ENOSPC;
    f.check(false);
    f.record(EPERM);
    EXPECT_TRUE(f.failed());
    EXPECT_EQ(f.cause(), EBADF);
}

TEST(FirstFailure, NamesACauseWhenTheCallLeftNone) {
    kit::FirstFailure f;
    // A failure with errno at 0 would otherwise be reported without a cause; EIO stands in for it.
    errno = 0;
    f.check(false);
    EXPECT_EQ(f.cause(), EIO);
}

// Returns everything `writer` put on a temporary stream. It takes a plain function pointer, so the
// lambdas passed to it cannot capture and use namespace-scope data such as long_name instead.
std::string written_by(void (*writer)(std::FILE*)) {
    std::FILE* f = kit::test::platform::temporary_file();
    writer(f);
    // Besides going back to the start, this is the positioning step C requires between writing and
    // reading on one stream.
    std::rewind(f);
    std::string s;
    // `c` is an int so that a 0xFF byte is not mistaken for EOF.
    for (int c; (c = std::getc(f)) != EOF;) s.push_back(static_cast<char>(c));
    std::fclose(f);
    return s;
}

const std::string long_name(300, 'n');

TEST(Reportf, WritesTheWholeMessageAndTheCause) {
    auto writer = [](std::FILE* f) {
        // The cause is passed in rather than read from errno. The message keeps its own newline,
        // so the cause follows on a line that begins with ": ".
        kit::reportf(f, ENOSPC, "Could not open %s at %04X!\n", long_name.c_str(), 0xAu);
    };
    EXPECT_EQ(written_by(writer), "Could not open " + long_name + " at 000A!\n: " + std::strerror(ENOSPC) + "\n");
}

TEST(TextWriter, PrintsAFormatWhole) {
    kit::test::ScratchDir dir;
    std::string path = dir.path() + "/t.txt";
    kit::TextWriter w(std::fopen(path.c_str(), "wb"));
    // Formatted text gets the same line endings as write() gives: the "\n" here reaches the file
    // as "\r\n".
    w.writef("; %s from %X\n", long_name.c_str(), 0x8000u);
    EXPECT_TRUE(w.close());
    EXPECT_EQ(dir.read("t.txt"), "; " + long_name + " from 8000\r\n");
}

struct BinaryRow {
    std::string name;
    std::string path;
    std::string bytes;  // written at `path` unless it is a device or "missing"
    bool binary;
};

void PrintTo(const BinaryRow& r, std::ostream* os) { *os << r.name; }

class BinaryFile : public ::testing::TestWithParam<BinaryRow> {};

// The block is 4096 bytes: a NUL at index 4095 counts, one at index 4096 does not. A missing file
// and a device both count as not binary.
TEST_P(BinaryFile, IsANulInTheFirstBlock) {
    const BinaryRow& r = GetParam();
    if (!kit::test::platform::posix_files && kit::test::platform::needs_posix_files({r.path}))
        GTEST_SKIP() << "a POSIX device";
    kit::test::ScratchDir dir;
    std::string path = r.path;
    // Device paths are used as they stand; other paths are placed in the scratch directory, and
    // "missing" is never created there.
    if (!path.starts_with("/") && path != "NUL") {
        if (path != "missing") dir.write(path, r.bytes);
        path = dir.path() + "/" + path;
    }
    EXPECT_EQ(kit::binary_file(path.c_str()), r.binary);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, BinaryFile, ::testing::Values(
    BinaryRow{"missing", "missing", "", false},
    BinaryRow{"empty", "e", "", false},
    BinaryRow{"text", "t.asm", "\t.byte $00\r\n\x80\xFF", false},
    BinaryRow{"NUL first", "b", std::string(1, '\0') + "text", true},
    BinaryRow{"NUL at the last byte of the block", "b", std::string(4095, 'a') + '\0', true},
    BinaryRow{"NUL just after the block", "b", std::string(4096, 'a') + '\0', false},
    BinaryRow{"a directory", "d/x", "", false},
    BinaryRow{"a device of NUL bytes is not read", "/dev/zero", "", false},
    BinaryRow{"the null device", kit::test::platform::choose<std::string>("/dev/null", "NUL"), "", false}),
    kit::test::RowName{});
// clang-format on

// "--version" alone is answered with one whole line.
TEST(PrintVersion, IsOneLine) {
    EXPECT_EQ(written_by([](std::FILE* f) { kit::print_version("spanlist", f); }),
              std::string("spanlist (famikit) ") + KIT_VERSION + "\n");
}

// A program's main as it is built: "--help" and "--version" are answered
// only alone. The core writes on the row's console, where the main would
// give it the process's own.
kit::test::Core through_main(const char* name, kit::test::Core core) {
    // `core` is captured by value because the returned function outlives this call.
    return [name, core](std::span<const char* const> args, std::FILE* out, std::FILE* err) {
        std::vector<char*> argv{const_cast<char*>(name)};
        // main's argv is not const, hence the casts; the strings still belong to the caller and
        // must last until the run is over.
        for (const char* a : args) argv.push_back(const_cast<char*>(a));
        // C guarantees that argv[argc] is null. The count passed below is the arguments plus the
        // program's name, without this entry.
        argv.push_back(nullptr);
        // The inner lambda ignores the streams run_main offers and passes on the row's own, so the
        // output can be compared.
        return kit::run_main(
            name, static_cast<int>(args.size() + 1), argv.data(),
            [&](std::span<const char* const> given, std::FILE*, std::FILE*) { return core(given, out, err); });
    };
}

struct Program {
    const char* name;
    kit::test::Core core;
};

// The rowdump and spanlist cores take a variant first, so lambdas bind it and give every entry the
// same signature.
const std::vector<Program> programs = {
    {"seamwalk", seamwalk::run},
    {"sidereel", sidereel::run},
    {"rowdump", [](auto args, auto out, auto err) { return rowdump::run(rowdump::commented, args, out, err); }},
    {"rowdump2", [](auto args, auto out, auto err) { return rowdump::run(rowdump::labelled, args, out, err); }},
    {"spanlist", [](auto args, auto out, auto err) { return spanlist::run(spanlist::plain, args, out, err); }},
    {"spanlist2", [](auto args, auto out, auto err) { return spanlist::run(spanlist::labelled, args, out, err); }},
};

// The reference stays valid because `programs` is constant and lives as long as the process.
const kit::test::Core& core_of(const std::string& name) {
    for (const Program& p : programs)
        if (name == p.name) return p.core;
    // A mistyped program name in a row fails with its name instead of running some other core.
    throw std::invalid_argument("no program " + name);
}

struct MainRow {
    std::string program;
    kit::test::Case c;
};

void PrintTo(const MainRow& r, std::ostream* os) { *os << r.program << " " << r.c.name; }

// Each program with "--help" and with "--version" before further
// arguments: the call goes to the core as any other, which takes the word
// for a file name.
std::vector<MainRow> standard_option_rows() {
    struct Call {
        std::string program;
        std::vector<std::string> further;
        kit::test::Report report;
    };
    // The option takes the place of the input file, and no file of that name exists, so each
    // program must fail with its own open message and ENOENT. An answer from run_main would show
    // as a different exit code.
    const std::vector<Call> calls = {
        {"seamwalk", {"0", "game.cdl", "0", "10", "out.asm", "n", "8000"}, {"Error opening file!\n", ENOENT}},
        {"sidereel", {"-o"}, {"Bad filename!\n", ENOENT}},
        {"rowdump", {"out.asm", "0", "0", "5", "1", "2"}, {"Could not open file IN!\n\n", ENOENT}},
        {"rowdump2", {"out.asm", "0", "0", "5", "tbl", "1", "2"}, {"Could not open file IN!\n\n", ENOENT}},
        {"spanlist", {"spans.sh"}, {"Error opening files!\n", ENOENT}},
        {"spanlist2", {"tables.sh"}, {"Error opening files!\n", ENOENT}},
    };
    std::vector<MainRow> rows;
    // Six programs with two options each give twelve rows.
    for (const Call& call : calls)
        for (std::string option : {"--help", "--version"}) {
            std::vector<std::string> args{option};
            args.insert(args.end(), call.further.begin(), call.further.end());
            rows.push_back(
                {call.program,
                 {.name = option + " with further arguments", .args = args, .exit_code = 2, .reports = {call.report}}});
        }
    return rows;
}

// Outputs named where an input should go: a binary file is refused as the
// text output, before it is opened, and left as it was.
std::vector<MainRow> swapped_output_rows() {
    // The NUL bytes in this file and in the CDL are what make them binary; the source file has
    // none.
    const kit::test::File rom{"game.nes", "NES\x1a" + kit::test::bytes({2, 1, 0, 0, 0, 0, 0, 0, 0xA9, 0x00})};
    const kit::test::File cdl{"game.cdl", kit::test::bytes({1, 1, 0, 0x80, 0, 0})};
    const kit::test::File source{"game.asm", "\t$ = $8000\r\n"};
    // In the first row both inputs are loaded before the output is refused, as its expected text
    // shows. The second puts a text file in the same place and must replace it. In the third the
    // list holds a valid span from 8000 to 8010, so only the binary target can cause the refusal.
    // Listing the inputs again under `expect` checks that they were left unchanged.
    return {
        {"seamwalk",
         {.name = "the CDL given as the out-file",
          .args = {"game.nes", "10", "game.asm", "0", "2A", "game.cdl", "n", "8000"},
          .files = {rom, cdl, source},
          .exit_code = 2,
          .out = "Loaded game.nes\nLoaded game.asm\n",
          .reports = {{"Error opening file!\n", EINVAL}},
          .expect = {rom, cdl, source}}},
        {"seamwalk",
         {.name = "a text out-file is written",
          .args = {"game.nes", "10", "game.cdl", "0", "0", "game.asm", "n", "8000"},
          .files = {rom, cdl, source},
          .exit_code = 0,
          .out = "Loaded game.nes\nLoaded game.cdl\nWriting game.asm\nWorking...\nFinished!  0 bytes read!\n",
          .expect = {rom, cdl, {"game.asm", "\t$ = $8000\r\n\r\n"}}}},
        {"spanlist2",
         {.name = "the ROM given as the script",
          .args = {"tables.lst", "game.nes"},
          .files = {{"tables.lst", "h\nt\nA 8000\nB 8010\n"}, rom},
          .exit_code = 2,
          .reports = {{"Error opening files!\n", EINVAL}},
          .expect = {rom}}},
    };
}

class Mains : public ::testing::TestWithParam<MainRow> {};

// The program is looked up by name for each row and wrapped anew, so rows share no state through
// the wrapper.
TEST_P(Mains, Row) {
    kit::test::check(through_main(GetParam().program.c_str(), core_of(GetParam().program)), GetParam().c);
}

// Both suites run through the same test body; the prefix tells them apart in the test names.
INSTANTIATE_TEST_SUITE_P(StandardOptions, Mains, ::testing::ValuesIn(standard_option_rows()), kit::test::RowName{});
INSTANTIATE_TEST_SUITE_P(SwappedOutputs, Mains, ::testing::ValuesIn(swapped_output_rows()), kit::test::RowName{});

}  // namespace
