// Labelled source written with the first walk on a thread of its own, over
// inputs it opens again, must be the text of the two walks one after the
// other: the marks of every piece reach the second walk before its items.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "common/textwriter.h"
#include "seamwalk/dialect.h"
#include "seamwalk/source.h"
#include "tests/harness/harness.h"

namespace {

// Runs of instructions, of bad ops and of data, and operands that point
// all over their piece, across several 64 KiB pieces.
void write_rom(const kit::test::ScratchDir& dir, std::size_t size) {
    std::string rom, cdl;
    std::uint32_t state = 2463534242u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    while (rom.size() < size) {
        const bool code = next() % 3 != 0;
        for (std::uint32_t n = 1 + next() % 40; n > 0; --n) {
            rom += static_cast<char>(next());
            cdl += static_cast<char>(code ? 0x01 : (next() % 2 != 0 ? 0x80 : 0x00));
        }
    }
    dir.write("rom.bin", rom);
    dir.write("rom.cdl", cdl);
}

// The source of rom.bin and rom.cdl from `start` on; with `beside`, the
// first walk reads the inputs that those names give (rom.bin and rom.cdl
// again when empty).
std::string labelled(const kit::test::ScratchDir& dir, const seamwalk::Dialect& dialect, std::uint32_t org,
                     std::int32_t start, std::int32_t count, bool beside, std::string game_beside = {},
                     std::string cdl_beside = {}) {
    const std::string game_path = dir.path() + "/rom.bin", cdl_path = dir.path() + "/rom.cdl";
    if (game_beside.empty()) game_beside = game_path;
    if (cdl_beside.empty()) cdl_beside = cdl_path;
    std::FILE* game = std::fopen(game_path.c_str(), "rb");
    std::FILE* cdl = std::fopen(cdl_path.c_str(), "rb");
    std::FILE* out = std::fopen((dir.path() + "/out.asm").c_str(), "wb");
    std::FILE* console = std::tmpfile();
    if (!game || !cdl || !out || !console) {
        ADD_FAILURE() << "cannot open the files of the run";
        return {};
    }
    std::fseek(game, start, SEEK_SET);
    std::fseek(cdl, start, SEEK_SET);
    {
        kit::TextWriter writer(out);
        const seamwalk::SourceRun run{dialect,
                                      true,
                                      "out.asm",
                                      beside ? game_beside : std::string_view(),
                                      beside ? cdl_beside : std::string_view(),
                                      game,
                                      cdl,
                                      start,
                                      start,
                                      count,
                                      org};
        const seamwalk::WalkEnd end = seamwalk::write_source(run, writer, console);
        EXPECT_EQ(end.read_error, 0);
        EXPECT_EQ(end.counter, count);
        EXPECT_TRUE(writer.close());
    }
    std::fclose(game);
    std::fclose(cdl);
    std::fclose(console);
    return dir.read("out.asm");
}

TEST(LabelledSource, BesideIsAsOneAfterTheOther) {
    const kit::test::ScratchDir dir;
    constexpr std::int32_t size = 5 * 0x10000 + 123;
    write_rom(dir, size);
    // Pieces that start with the walk, inside it and at the wrap of 32 bits.
    for (std::uint32_t org : {0x0u, 0x8000u, 0xFFF0u, 0xFFFE0000u}) {
        for (const seamwalk::Dialect& dialect : seamwalk::dialects) {
            SCOPED_TRACE(std::string(dialect.name) + " at " + std::to_string(org));
            const std::string beside = labelled(dir, dialect, org, 7, size - 7, true);
            const std::string after = labelled(dir, dialect, org, 7, size - 7, false);
            EXPECT_EQ(beside.size(), after.size());
            EXPECT_TRUE(beside == after);
            EXPECT_NE(after.find("\r\nL"), std::string::npos) << "no label line";
        }
    }
}

#if !defined(_WIN32)
// Writes a file into a named pipe a little at a time.
void feed(const std::string& pipe, const std::string& bytes) {
    std::FILE* f = std::fopen(pipe.c_str(), "wb");
    if (!f) return;
    for (std::size_t at = 0; at < bytes.size(); at += 1024) {
        if (std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(1024, bytes.size() - at), f) == 0) break;
        std::fflush(f);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    std::fclose(f);
}

// The first walk, over the same bytes from named pipes fed slowly, lags
// far behind the second: each piece must still wait for its marks.
TEST(LabelledSource, WaitsForASlowFirstWalk) {
    const kit::test::ScratchDir dir;
    constexpr std::int32_t size = 5 * 0x10000 + 123;
    write_rom(dir, size);
    std::signal(SIGPIPE, SIG_IGN);
    const std::string game_pipe = dir.path() + "/rom.fifo", cdl_pipe = dir.path() + "/cdl.fifo";
    ASSERT_EQ(mkfifo(game_pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(cdl_pipe.c_str(), 0600), 0);
    for (std::uint32_t org : {0x0u, 0xFFF0u}) {
        SCOPED_TRACE(std::to_string(org));
        std::thread game(feed, game_pipe, dir.read("rom.bin"));
        std::thread cdl(feed, cdl_pipe, dir.read("rom.cdl"));
        const std::string beside = labelled(dir, seamwalk::dialects[0], org, 0, size, true, game_pipe, cdl_pipe);
        game.join();
        cdl.join();
        EXPECT_TRUE(beside == labelled(dir, seamwalk::dialects[0], org, 0, size, false));
    }
}
#endif

}  // namespace
