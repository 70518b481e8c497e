// An input that cannot be positioned, a named pipe fed a little at a time,
// must give exactly what the same bytes in a regular file give, in every
// mode: the console, the exit code and the out-file. Each input is read
// once, so labels need no second read, and a start past the beginning is
// reached by reading forward; past the end, the walk takes nothing.

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "seamwalk/emulog.h"
#include "seamwalk/seamwalk.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

namespace {

#if !defined(_WIN32)

// Runs of instructions, of bad ops and of data, and operands that point
// all over their piece, across more than one 64 KiB piece.
struct Inputs {
    std::string rom, cdl;
};
const Inputs inputs = [] {
    Inputs in;
    std::uint32_t state = 2463534242u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    while (in.rom.size() < 0x14000) {
        const bool code = next() % 3 != 0;
        for (std::uint32_t n = 1 + next() % 40; n > 0; --n) {
            in.rom += static_cast<char>(next());
            in.cdl += static_cast<char>(code ? 0x01 : (next() % 2 != 0 ? 0x80 : 0x00));
        }
    }
    return in;
}();

// The same as an iNES ROM of 5 PRG banks, and its Mesen2 log, whose head
// the walk skips and whose CRC32 it checks once the ROM has gone by.
const Inputs mesen2_inputs = [] {
    Inputs in;
    const std::string prg = inputs.rom.substr(0, 0x14000);
    const std::uint32_t crc = seamwalk::crc32(0, reinterpret_cast<const unsigned char*>(prg.data()), prg.size());
    in.rom = std::string("NES\x1A\x05", 5) + std::string(11, '\0') + inputs.rom;
    in.cdl = "CDLv2";
    for (int k = 0; k < 4; ++k) in.cdl += static_cast<char>(crc >> (8 * k) & 0xFF);
    in.cdl += std::string(16, '\0') + inputs.cdl;
    return in;
}();

// Writes the bytes into a named pipe a little at a time, until the reader
// has them all or has gone.
void feed(const std::string& pipe, const std::string& bytes) {
    std::FILE* f = std::fopen(pipe.c_str(), "wb");
    if (!f) return;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
        if (std::fwrite(bytes.data() + at, 1, std::min<std::size_t>(4096, bytes.size() - at), f) == 0) break;
        if (std::fflush(f) != 0) break;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::fclose(f);
}

struct Outcome {
    int exit_code;
    std::string out, err, asm_text;
};

std::string drain(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) s.append(chunk, n);
    std::fclose(f);
    return s;
}

// seamwalk over rom.bin and rom.cdl, the one named by `piped` (if any) a
// named pipe.
Outcome run(const std::vector<std::string>& args, const std::string& piped, const Inputs& inputs) {
    const kit::test::ScratchDir dir;
    std::thread feeder;
    for (const auto& [name, bytes] :
         {std::pair<std::string, const std::string&>{"rom.bin", inputs.rom}, {"rom.cdl", inputs.cdl}}) {
        if (name != piped) {
            dir.write(name, bytes);
            continue;
        }
        const std::string path = dir.path() + "/" + name;
        if (mkfifo(path.c_str(), 0600) != 0) {
            ADD_FAILURE() << "no named pipe";
            return {};
        }
        feeder = std::thread(feed, path, bytes);
    }
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::FILE* out = kit::test::platform::temporary_file();
    std::FILE* err = kit::test::platform::temporary_file();
    Outcome o{};
    {
        kit::test::WorkingDirectory inside(dir.path());
        o.exit_code = seamwalk::run({argv.data(), argv.size()}, out, err);
    }
    if (feeder.joinable()) feeder.join();
    o.out = drain(out);
    o.err = drain(err);
    o.asm_text = dir.read("out.asm");
    return o;
}

struct Row {
    std::string name;
    std::vector<std::string> options;
    std::string piped;  // rom.bin or rom.cdl
    std::string start;  // of the piped input
    bool mesen2 = false;
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

std::vector<Row> rows() {
    const std::vector<std::pair<std::string, std::vector<std::string>>> modes = {
        {"listing", {}},
        {"plain", {}},
        {"ca65", {"--syntax", "ca65"}},
        {"ca65_labels", {"--syntax", "ca65", "--labels"}},
        {"acme", {"--syntax", "acme"}},
        {"acme_labels", {"--syntax", "acme", "--labels"}},
        {"xa", {"--syntax", "xa"}},
        {"xa_labels", {"--syntax", "xa", "--labels"}},
        {"dasm", {"--syntax", "dasm"}},
        {"dasm_labels", {"--syntax", "dasm", "--labels"}},
        {"fceux_listing", {"--log", "fceux"}},
        {"fceux_ca65_labels", {"--log", "fceux", "--syntax", "ca65", "--labels"}},
        {"mesen2_listing", {"--log", "mesen2"}},
        {"mesen2_ca65_labels", {"--log", "mesen2", "--syntax", "ca65", "--labels"}},
        // The game file's head, read for the names before the walk.
        {"ca65_labels_names", {"--syntax", "ca65", "--labels", "--write-symbols", "names.inc"}},
    };
    std::vector<Row> all;
    for (const auto& [mode, options] : modes)
        for (const std::string piped : {"rom.bin", "rom.cdl"})
            for (const auto& [where, start] : std::vector<std::pair<std::string, std::string>>{
                     {"at_0", "0"}, {"past_0", "1F3"}, {"past_the_end", "20000"}}) {
                std::string name = mode + "_" + (piped == "rom.bin" ? "game" : "cdl") + "_" + where;
                all.push_back({name, options, piped, start});
                if (mode == "listing") all.back().options = {};
                all.back().mesen2 = mode.starts_with("mesen2");
            }
    return all;
}

class PipedInput : public ::testing::TestWithParam<Row> {};

TEST_P(PipedInput, GivesWhatAFileGives) {
    std::signal(SIGPIPE, SIG_IGN);
    const Row& r = GetParam();
    const bool listing = r.name.find("listing") != std::string::npos;
    std::vector<std::string> args = r.options;
    const std::string game_start = r.piped == "rom.bin" ? r.start : "10";
    const std::string cdl_start = r.piped == "rom.cdl" ? r.start : "7";
    for (const std::string& a :
         {std::string("rom.bin"), game_start, std::string("rom.cdl"), cdl_start, std::string("13000"),
          std::string("out.asm"), std::string(listing ? "y" : "n"), std::string("F000")})
        args.push_back(a);
    const Inputs& in = r.mesen2 ? mesen2_inputs : inputs;
    const Outcome file = run(args, "", in);
    const Outcome pipe = run(args, r.piped, in);
    EXPECT_EQ(file.exit_code, 0) << file.err;
    EXPECT_EQ(pipe.exit_code, file.exit_code);
    EXPECT_EQ(pipe.out, file.out);
    EXPECT_EQ(pipe.err, file.err);
    EXPECT_EQ(pipe.asm_text.size(), file.asm_text.size());
    EXPECT_TRUE(pipe.asm_text == file.asm_text) << "the out-files differ";
    if (r.name.ends_with("labels") && r.start != "20000") {
        EXPECT_NE(file.asm_text.find("\r\nL"), std::string::npos) << "no label line";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, PipedInput, ::testing::ValuesIn(rows()), kit::test::RowName{});

#else

TEST(PipedInput, GivesWhatAFileGives) { GTEST_SKIP() << "no named pipes on this system"; }

#endif

}  // namespace
