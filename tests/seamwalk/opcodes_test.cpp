// The opcode table against the instruction set as a 6502 reference lists
// it, mnemonic by mnemonic: every one of the 256 values, its length and its
// text, with operands that need leading zeros and ones that do not.

#include <array>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "common/textwriter.h"
#include "seamwalk/item.h"
#include "seamwalk/lower.h"
#include "seamwalk/names.h"
#include "seamwalk/opcodes.h"
#include "seamwalk/seamwalk.h"
#include "seamwalk/walk.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

namespace {

// Each check sets an expected line, put together here without the walk's help, against what a real
// walk over a three-byte ROM writes. The table below gives a pattern for each documented opcode;
// expect fills its holes from an Operands row and derives the length, while line_of runs
// seamwalk::walk through scratch files and strips what surrounds the text. EveryOpcode does this
// for all 256 values in capitals and in small letters, BranchTarget tries one branch opcode at the
// ends of its reach, and the last test calls lower directly. Runs share no files, since each
// line_of call has its own ScratchDir.
struct Documented {
    // Must stay within 0 to 255: LengthAndText uses it unchecked as an index into an array of 256
    // slots.
    int opcode;
    std::string_view text;  // nn: operand byte, nnnn: 16-bit operand, rel: branch target
};

// clang-format off
constexpr Documented instruction_set[] = {
    {0x69, "ADC #$nn"}, {0x65, "ADC $nn"}, {0x75, "ADC $nn,X"}, {0x6D, "ADC $nnnn"},
    {0x7D, "ADC $nnnn,X"}, {0x79, "ADC $nnnn,Y"}, {0x61, "ADC ($nn,X)"}, {0x71, "ADC ($nn),Y"},
    {0x29, "AND #$nn"}, {0x25, "AND $nn"}, {0x35, "AND $nn,X"}, {0x2D, "AND $nnnn"},
    {0x3D, "AND $nnnn,X"}, {0x39, "AND $nnnn,Y"}, {0x21, "AND ($nn,X)"}, {0x31, "AND ($nn),Y"},
    {0x0A, "ASL"}, {0x06, "ASL $nn"}, {0x16, "ASL $nn,X"}, {0x0E, "ASL $nnnn"}, {0x1E, "ASL $nnnn,X"},
    {0x90, "BCC $rel"}, {0xB0, "BCS $rel"}, {0xF0, "BEQ $rel"}, {0x30, "BMI $rel"},
    {0xD0, "BNE $rel"}, {0x10, "BPL $rel"}, {0x50, "BVC $rel"}, {0x70, "BVS $rel"},
    {0x24, "BIT $nn"}, {0x2C, "BIT $nnnn"},
    {0x00, "BRK"},
    {0x18, "CLC"}, {0xD8, "CLD"}, {0x58, "CLI"}, {0xB8, "CLV"},
    {0xC9, "CMP #$nn"}, {0xC5, "CMP $nn"}, {0xD5, "CMP $nn,X"}, {0xCD, "CMP $nnnn"},
    {0xDD, "CMP $nnnn,X"}, {0xD9, "CMP $nnnn,Y"}, {0xC1, "CMP ($nn,X)"}, {0xD1, "CMP ($nn),Y"},
    {0xE0, "CPX #$nn"}, {0xE4, "CPX $nn"}, {0xEC, "CPX $nnnn"},
    {0xC0, "CPY #$nn"}, {0xC4, "CPY $nn"}, {0xCC, "CPY $nnnn"},
    {0xC6, "DEC $nn"}, {0xD6, "DEC $nn,X"}, {0xCE, "DEC $nnnn"}, {0xDE, "DEC $nnnn,X"},
    {0xCA, "DEX"}, {0x88, "DEY"},
    {0x49, "EOR #$nn"}, {0x45, "EOR $nn"}, {0x55, "EOR $nn,X"}, {0x4D, "EOR $nnnn"},
    {0x5D, "EOR $nnnn,X"}, {0x59, "EOR $nnnn,Y"}, {0x41, "EOR ($nn,X)"}, {0x51, "EOR ($nn),Y"},
    {0xE6, "INC $nn"}, {0xF6, "INC $nn,X"}, {0xEE, "INC $nnnn"}, {0xFE, "INC $nnnn,X"},
    {0xE8, "INX"}, {0xC8, "INY"},
    {0x4C, "JMP $nnnn"}, {0x6C, "JMP ($nnnn)"},
    {0x20, "JSR $nnnn"},
    {0xA9, "LDA #$nn"}, {0xA5, "LDA $nn"}, {0xB5, "LDA $nn,X"}, {0xAD, "LDA $nnnn"},
    {0xBD, "LDA $nnnn,X"}, {0xB9, "LDA $nnnn,Y"}, {0xA1, "LDA ($nn,X)"}, {0xB1, "LDA ($nn),Y"},
    {0xA2, "LDX #$nn"}, {0xA6, "LDX $nn"}, {0xB6, "LDX $nn,Y"}, {0xAE, "LDX $nnnn"}, {0xBE, "LDX $nnnn,Y"},
    {0xA0, "LDY #$nn"}, {0xA4, "LDY $nn"}, {0xB4, "LDY $nn,X"}, {0xAC, "LDY $nnnn"}, {0xBC, "LDY $nnnn,X"},
    {0x4A, "LSR"}, {0x46, "LSR $nn"}, {0x56, "LSR $nn,X"}, {0x4E, "LSR $nnnn"}, {0x5E, "LSR $nnnn,X"},
    {0xEA, "NOP"},
    {0x09, "ORA #$nn"}, {0x05, "ORA $nn"}, {0x15, "ORA $nn,X"}, {0x0D, "ORA $nnnn"},
    {0x1D, "ORA $nnnn,X"}, {0x19, "ORA $nnnn,Y"}, {0x01, "ORA ($nn,X)"}, {0x11, "ORA ($nn),Y"},
    {0x48, "PHA"}, {0x08, "PHP"}, {0x68, "PLA"}, {0x28, "PLP"},
    {0x2A, "ROL"}, {0x26, "ROL $nn"}, {0x36, "ROL $nn,X"}, {0x2E, "ROL $nnnn"}, {0x3E, "ROL $nnnn,X"},
    {0x6A, "ROR"}, {0x66, "ROR $nn"}, {0x76, "ROR $nn,X"}, {0x6E, "ROR $nnnn"}, {0x7E, "ROR $nnnn,X"},
    {0x40, "RTI"}, {0x60, "RTS"},
    {0xE9, "SBC #$nn"}, {0xE5, "SBC $nn"}, {0xF5, "SBC $nn,X"}, {0xED, "SBC $nnnn"},
    {0xFD, "SBC $nnnn,X"}, {0xF9, "SBC $nnnn,Y"}, {0xE1, "SBC ($nn,X)"}, {0xF1, "SBC ($nn),Y"},
    {0x38, "SEC"}, {0xF8, "SED"}, {0x78, "SEI"},
    {0x85, "STA $nn"}, {0x95, "STA $nn,X"}, {0x8D, "STA $nnnn"}, {0x9D, "STA $nnnn,X"},
    {0x99, "STA $nnnn,Y"}, {0x81, "STA ($nn,X)"}, {0x91, "STA ($nn),Y"},
    {0x86, "STX $nn"}, {0x96, "STX $nn,Y"}, {0x8E, "STX $nnnn"},
    {0x84, "STY $nn"}, {0x94, "STY $nn,X"}, {0x8C, "STY $nnnn"},
    {0xAA, "TAX"}, {0xA8, "TAY"}, {0xBA, "TSX"}, {0x8A, "TXA"}, {0x9A, "TXS"}, {0x98, "TYA"},
};
// clang-format on

static_assert(std::size(instruction_set) == 151);

// Where a straight run of code ends, the text brings a line break of its own.
const std::set<std::string_view> run_enders = {"RTS", "RTI", "JMP"};

// What one opcode should give. An opcode without a table entry has length 0 and the text "BAD
// OP\n", although the walk still writes a line for it.
struct Expected {
    std::int32_t length;
    // Keeps the extra line feed after a run ender or a bad op, but not the one that ends every
    // line.
    std::string text;
};

// The line the walk writes for one instruction whose operand bytes are
// `lo` and `hi` and whose next instruction is at `next`, without the
// listing's address prefix, its CR LFs as "\n"; in plain source's small
// letters when `small`.
std::string line_of(std::uint8_t opcode, std::uint8_t lo, std::uint8_t hi, std::uint32_t next, bool small = false) {
    const kit::test::ScratchDir dir;
    dir.write("rom.bin", std::string{static_cast<char>(opcode), static_cast<char>(lo), static_cast<char>(hi)});
    // Only the first byte is flagged as an instruction. With a count of 1 the walk still takes
    // that instruction whole, so the operand bytes need no flags of their own.
    dir.write("rom.cdl", kit::test::bytes({0x01, 0x00, 0x00}));
    std::FILE* game = std::fopen((dir.path() + "/rom.bin").c_str(), "rb");
    std::FILE* cdl = std::fopen((dir.path() + "/rom.cdl").c_str(), "rb");
    std::FILE* out = std::fopen((dir.path() + "/out.asm").c_str(), "wb");
    std::FILE* console = std::fopen((dir.path() + "/console.txt").c_str(), "wb");
    if (!game || !cdl || !out || !console) {
        ADD_FAILURE() << "cannot open the files of the run";
        return {};
    }
    // Works back from the next address to where the instruction starts: a two-byte branch with
    // next 0x8002 gets org 0x8000. The subtraction may wrap, as for a three-byte instruction with
    // next 0x0002, which starts at 0xFFFFFFFF; the listing prefix then grows, which is why it is
    // cut at its colon and not at a fixed width.
    const std::uint32_t org = next - seamwalk::instruction_length[opcode];
    {
        kit::TextWriter writer(out);
        // The offsets are both 0 and the count is 1, so exactly one item is written. Notices about
        // bad opcodes go to console.txt, which keeps them out of the text compared.
        seamwalk::walk({small ? seamwalk::plain_source : seamwalk::listing_syntax,
                        {},
                        nullptr,
                        "out.asm",
                        game,
                        cdl,
                        0,
                        0,
                        1,
                        org},
                       writer, console);
        // The writer is closed before out.asm is read back, and out gets no fclose of its own
        // below.
        EXPECT_TRUE(writer.close());
    }
    std::fclose(game);
    std::fclose(cdl);
    std::fclose(console);
    std::string text = dir.read("out.asm");
    // After the listing's "$%06X:" or plain source's origin line.
    text.erase(0, small ? text.find("\r\n\r\n") + 4 : text.find(':') + 1);
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    // The tab before the text, and the line feed after it.
    if (lines.size() < 2 || lines.front() != '\t' || lines.back() != '\n') return "malformed: " + lines;
    // Takes off one tab and one line feed only, so "\tRTS\n\n" comes back as "RTS\n" and the blank
    // line after a run stays visible to the comparison.
    return lines.substr(1, lines.size() - 2);
}

// Fills the placeholders as the operand bytes and the address after the
// instruction give them.
Expected expect(std::string_view pattern, std::string_view lo, std::string_view word, std::string_view target) {
    // Length 1 stands for patterns without a hole, such as "CLC"; a hole that is found overwrites
    // it.
    Expected e{1, std::string(pattern)};
    auto fill = [&](std::string_view hole, std::string_view value, std::int32_t length) {
        if (auto at = e.text.find(hole); at != std::string::npos) {
            e.text.replace(at, hole.size(), value);
            e.length = length;
        }
    };
    // The longest hole goes first, because "nn" also matches the start of "nnnn": filled the other
    // way round, "LDA $nnnn" with 34 would become "LDA $34nn". The values are capital hex digits,
    // so a filled hole is never matched again.
    fill("nnnn", word, 3);
    fill("nn", lo, 2);
    fill("rel", target, 2);
    // The first three characters are the mnemonic, so both forms of JMP match, while JSR and BRK
    // do not.
    if (run_enders.count(pattern.substr(0, 3))) e.text += '\n';
    return e;
}

// One set of operands with its texts worked out by hand. The fields must agree: word_text is hi
// then lo, and target_text is next plus lo read as a signed byte, so 0x8002 and 0x34 give 8036,
// and 0xFFFF and 0xFF give FFFE.
struct Operands {
    const char* name;
    std::uint8_t lo, hi;
    std::uint32_t next;
    std::string_view lo_text, word_text, target_text;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in place of its raw
// bytes.
void PrintTo(const Operands& o, std::ostream* os) { *os << o.name; }

class EveryOpcode : public ::testing::TestWithParam<Operands> {};

TEST_P(EveryOpcode, LengthAndText) {
    const Operands& o = GetParam();
    std::array<const Documented*, 256> documented{};
    for (const Documented& d : instruction_set) {
        // With no opcode listed twice, the 151 entries fill 151 slots, and the 105 left null are
        // the values expected to be bad ops.
        ASSERT_EQ(documented[static_cast<std::size_t>(d.opcode)], nullptr) << "listed twice: " << d.text;
        documented[static_cast<std::size_t>(d.opcode)] = &d;
    }
    for (int op = 0; op < 256; ++op) {
        Expected e = documented[static_cast<std::size_t>(op)]
                         ? expect(documented[static_cast<std::size_t>(op)]->text, o.lo_text, o.word_text, o.target_text)
                         : Expected{0, "BAD OP\n"};
        EXPECT_EQ(line_of(static_cast<std::uint8_t>(op), o.lo, o.hi, o.next), e.text) << "opcode " << std::hex << op;
        // Source mode's text: the same in small letters, hex digits included.
        std::string small = e.text;
        seamwalk::lower(small.data(), small.size());
        EXPECT_EQ(line_of(static_cast<std::uint8_t>(op), o.lo, o.hi, o.next, true), small)
            << "opcode " << std::hex << op;
        // This checks oplength, whereas line_of takes its origin from instruction_length, so the
        // two are exercised separately.
        EXPECT_EQ(seamwalk::oplength[static_cast<std::size_t>(op)], e.length) << "opcode " << std::hex << op;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Operands, EveryOpcode,
                         ::testing::Values(Operands{"plain", 0x34, 0x12, 0x8002, "34", "1234", "8036"},
                                           // Absolute forms keep four digits, so they never read as zero page.
                                           Operands{"leading_zeros", 0x05, 0x00, 0x0002, "05", "0005", "0007"},
                                           Operands{"top", 0xFF, 0xFF, 0xFFFF, "FF", "FFFF", "FFFE"}),
                         kit::test::RowName{});
// clang-format on

struct Branch {
    const char* name;
    // Read as signed: 0x7F is 127 forward and 0x80 is 128 back, so from 0x8005 they reach 0x8084
    // and 0x7F85. The sum is not cut to 16 bits, hence $1007F and $FFFFFF82 among the rows.
    std::uint8_t displacement;
    std::uint32_t next;
    const char* text;
};

void PrintTo(const Branch& b, std::ostream* os) { *os << b.name; }

class BranchTarget : public ::testing::TestWithParam<Branch> {};

TEST_P(BranchTarget, CountsFromTheNextInstruction) {
    const Branch& b = GetParam();
    // The 0xEE lies behind the two-byte branch and must leave no trace in the line.
    EXPECT_EQ(line_of(0xD0, b.displacement, 0xEE, b.next), b.text);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, BranchTarget,
                         ::testing::Values(Branch{"zero", 0x00, 0x8005, "BNE $8005"},
                                           Branch{"forward_most", 0x7F, 0x8005, "BNE $8084"},
                                           Branch{"backward_most", 0x80, 0x8005, "BNE $7F85"},
                                           Branch{"to_itself", 0xFE, 0x8005, "BNE $8003"},
                                           Branch{"past_16_bits", 0x7F, 0x10000, "BNE $1007F"},
                                           Branch{"below_zero", 0x80, 0x0002, "BNE $FFFFFF82"},
                                           Branch{"small_address", 0x10, 0x0002, "BNE $0012"}),
                         kit::test::RowName{});
// clang-format on

// How each instruction uses the address it names, by the instruction set:
// the stores and the read-modify-writes write it, JSR and JMP $nnnn call
// it, every other reads it (an opcode outside the set too, which names
// none).
TEST(Accesses, ByTheInstructionSet) {
    const std::set<std::string_view> writers = {"STA", "STX", "STY", "ASL", "LSR", "ROL", "ROR", "INC", "DEC"};
    std::array<seamwalk::Access, 256> expected{};
    for (const Documented& d : instruction_set) {
        const std::string_view text = d.text;
        const auto at = static_cast<std::size_t>(d.opcode);
        if (text == "JSR $nnnn" || text == "JMP $nnnn")
            expected[at] = seamwalk::Access::call;
        else if (writers.count(text.substr(0, 3)))
            expected[at] = seamwalk::Access::write;
    }
    for (std::size_t op = 0; op < 256; ++op)
        EXPECT_EQ(seamwalk::accesses[op], expected[op]) << "opcode " << std::hex << op;
}

// The label column, read by read: every instruction that reads an absolute
// address, plain or indexed, names the item there by its label, so that a
// table it reads (or compares against) moves with the code.
struct Reader {
    const char* name;
    std::uint8_t opcode;
    const char* text;  // its line for the operand $8003
};

void PrintTo(const Reader& r, std::ostream* os) { *os << r.name; }

class LabelColumn : public ::testing::TestWithParam<Reader> {};

TEST_P(LabelColumn, ReadsNameTheirLabel) {
    const Reader& r = GetParam();
    const kit::test::ScratchDir dir;
    dir.write("rom.bin",
              std::string{static_cast<char>(r.opcode), 0x03, static_cast<char>(0x80), static_cast<char>(0xEA)});
    dir.write("rom.cdl", kit::test::bytes({1, 0, 0, 1}));
    const std::string game = dir.path() + "/rom.bin", cdl = dir.path() + "/rom.cdl", out = dir.path() + "/out.asm";
    const std::vector<const char*> args = {"--syntax", "ca65", "--labels",  game.c_str(), "0",   cdl.c_str(),
                                           "0",        "4",    out.c_str(), "n",          "8000"};
    std::FILE* console = kit::test::platform::temporary_file();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(seamwalk::run(args, console, console), 0);
    std::fclose(console);
    const std::string text = dir.read("out.asm");
    EXPECT_NE(text.find(std::string("\t.org $8000\r\n\r\n\t") + r.text + "\r\nL8003:\r\n\tnop\r\n"), std::string::npos)
        << text;
}

// clang-format off
constexpr Reader readers[] = {
    {"adc", 0x6D, "adc L8003"}, {"adc_x", 0x7D, "adc L8003,x"}, {"adc_y", 0x79, "adc L8003,y"},
    {"and", 0x2D, "and L8003"}, {"and_x", 0x3D, "and L8003,x"}, {"and_y", 0x39, "and L8003,y"},
    {"bit", 0x2C, "bit L8003"},
    {"cmp", 0xCD, "cmp L8003"}, {"cmp_x", 0xDD, "cmp L8003,x"}, {"cmp_y", 0xD9, "cmp L8003,y"},
    {"cpx", 0xEC, "cpx L8003"}, {"cpy", 0xCC, "cpy L8003"},
    {"eor", 0x4D, "eor L8003"}, {"eor_x", 0x5D, "eor L8003,x"}, {"eor_y", 0x59, "eor L8003,y"},
    {"lda", 0xAD, "lda L8003"}, {"lda_x", 0xBD, "lda L8003,x"}, {"lda_y", 0xB9, "lda L8003,y"},
    {"ldx", 0xAE, "ldx L8003"}, {"ldx_y", 0xBE, "ldx L8003,y"},
    {"ldy", 0xAC, "ldy L8003"}, {"ldy_x", 0xBC, "ldy L8003,x"},
    {"ora", 0x0D, "ora L8003"}, {"ora_x", 0x1D, "ora L8003,x"}, {"ora_y", 0x19, "ora L8003,y"},
    {"sbc", 0xED, "sbc L8003"}, {"sbc_x", 0xFD, "sbc L8003,x"}, {"sbc_y", 0xF9, "sbc L8003,y"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, LabelColumn, ::testing::ValuesIn(readers), kit::test::RowName{});

TEST(Lower, StopsAtTheLengthOrANul) {
    char text[] = "LDA #$0F\0XY";
    // The size passed covers the whole array, so it is the NUL after "0F" that stops the change
    // and leaves XY in capitals.
    seamwalk::lower(text, sizeof text);
    // Both strings are built with an explicit length, since one built from the pointer alone would
    // end at the inner NUL and never compare XY.
    EXPECT_EQ(std::string(text, sizeof text - 1), std::string("lda #$0f\0XY", sizeof text - 1));
    // Only A to Z: the bytes just outside them stay.
    char part[] = "@AZ[C";
    // Here the length stops it: C is the fifth character and stays a capital.
    seamwalk::lower(part, 4);
    EXPECT_STREQ(part, "@az[C");
}

}  // namespace
