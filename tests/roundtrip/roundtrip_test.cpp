// seamwalk's source output, fed to a real 6502 assembler, must give back the
// very bytes it was made from: every documented opcode, each absolute
// operand also below $100 (where only its four digits keep it absolute),
// every branch direction, and data bytes and words. The assembler is acme:
// it takes a hexadecimal operand with leading zeros as absolute, and with
// --fullstop it reads ".byte" and ".word" as seamwalk writes them.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/harness/harness.h"

namespace {

// Instruction length by opcode, 0 for an opcode outside the documented
// NMOS 6502 set; one row per high nibble, as opcode charts print it.
// clang-format off
constexpr std::array<int, 256> length = {
    //  x0 x1 x2 x3 x4 x5 x6 x7 x8 x9 xA xB xC xD xE xF
    1, 2, 0, 0, 0, 2, 2, 0, 1, 2, 1, 0, 0, 3, 3, 0,  // 0x
    2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,  // 1x
    3, 2, 0, 0, 2, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0,  // 2x
    2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,  // 3x
    1, 2, 0, 0, 0, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0,  // 4x
    2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,  // 5x
    1, 2, 0, 0, 0, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0,  // 6x
    2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,  // 7x
    0, 2, 0, 0, 2, 2, 2, 0, 1, 0, 1, 0, 3, 3, 3, 0,  // 8x
    2, 2, 0, 0, 2, 2, 2, 0, 1, 3, 1, 0, 0, 3, 0, 0,  // 9x
    2, 2, 2, 0, 2, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0,  // Ax
    2, 2, 0, 0, 2, 2, 2, 0, 1, 3, 1, 0, 3, 3, 3, 0,  // Bx
    2, 2, 0, 0, 2, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0,  // Cx
    2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,  // Dx
    2, 2, 0, 0, 2, 2, 2, 0, 1, 2, 1, 0, 3, 3, 3, 0,  // Ex
    2, 2, 0, 0, 0, 2, 2, 0, 1, 3, 0, 0, 0, 3, 3, 0,  // Fx
};
// clang-format on

constexpr int documented() {
    int n = 0;
    for (int l : length) n += l > 0;
    return n;
}
static_assert(documented() == 151);

constexpr bool is_branch(int op) { return (op & 0x1F) == 0x10; }

// One displacement per branch, in opcode order: the next instruction, both
// ends of the range, the branch itself, into its own operand, and between.
constexpr std::array<int, 8> displacements = {0x00, 0x7F, 0x80, 0xFE, 0xFF, 0x10, 0xF0, 0x01};

// Data after the code: bytes, and words whose value has leading zeros.
constexpr std::array<int, 3> data_bytes = {0x00, 0x3F, 0xFF};
constexpr std::array<int, 4> data_words = {0xA5F0, 0x0012, 0x0000, 0xFFFF};

struct Sample {
    std::string program;  // the bytes as the assembler must give them back
    std::string cdl;      // one flag per program byte
};

Sample make_sample() {
    Sample s;
    auto put = [&s](int byte, int flag) {
        s.program.push_back(static_cast<char>(byte));
        s.cdl.push_back(static_cast<char>(flag));
    };
    int branch = 0;
    for (int op = 0; op < 256; ++op) {
        switch (length[static_cast<std::size_t>(op)]) {
        case 0: break;
        case 1: put(op, 0x01); break;
        case 2:
            put(op, 0x01);
            put(is_branch(op) ? displacements[static_cast<std::size_t>(branch++)] : (op * 7 + 3) & 0xFF, 0x00);
            break;
        case 3:
            // Once below $100 and once above: both must stay absolute.
            for (int high : {0x00, op}) {
                put(op, 0x01);
                put((op * 5 + 1) & 0xFF, 0x00);
                put(high, 0x00);
            }
            break;
        }
    }
    for (int b : data_bytes) put(b, 0x00);
    for (int w : data_words) {
        put(w & 0xFF, 0x80);
        put(w >> 8, 0x00);
    }
    return s;
}

bool have_assembler() { return std::system("command -v acme > /dev/null 2>&1") == 0; }

std::string hex(std::size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%zX", value);
    return text;
}

// Where two byte strings first part, for a failure that can be looked up.
std::string first_difference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    std::ostringstream os;
    os << "sizes " << expected.size() << " and " << actual.size() << ", first difference at $" << hex(0x8000 + at);
    return os.str();
}

TEST(RoundTrip, SourceOutputAssemblesToTheSameBytes) {
    if (!have_assembler()) GTEST_SKIP() << "acme is not installed; install the package acme to run this test";

    Sample sample = make_sample();
    kit::test::ScratchDir dir;
    std::string header = "NES\x1A" + std::string(12, '\0');
    dir.write("sample.rom", header + sample.program);
    dir.write("sample.cdl", sample.cdl);

    std::string run = "cd '" + dir.path() + "' && '" KIT_SEAMWALK "' sample.rom 10 sample.cdl 0 " +
                      hex(sample.program.size()) + " sample.asm n 8000 > seamwalk.log 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << dir.read("seamwalk.log");

    // The origin line is the one line written for seamwalk's own syntax.
    std::string source = dir.read("sample.asm");
    const std::string origin = "\t$ = $8000\r\n";
    ASSERT_EQ(source.substr(0, origin.size()), origin);
    source.replace(0, origin.size(), "\t* = $8000\r\n");
    dir.write("acme.asm", source);

    std::string assemble =
        "cd '" + dir.path() + "' && acme --cpu 6502 --fullstop -f plain -o back.bin acme.asm > acme.log 2>&1";
    ASSERT_EQ(std::system(assemble.c_str()), 0) << dir.read("acme.log");
    EXPECT_EQ(dir.read("acme.log"), "") << "the assembler warned";

    std::string back = dir.read("back.bin");
    EXPECT_TRUE(back == sample.program) << first_difference(sample.program, back);
}

}  // namespace
