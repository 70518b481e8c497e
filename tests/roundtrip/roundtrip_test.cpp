// seamwalk's source, fed to each assembler it writes for by the command in
// its own comment at the top, must give back the very bytes the walk took,
// with labels and without; and with labels, an instruction put in at the
// top must move every target in the walked range and nothing else. Where an
// assembler is missing the rows skip, unless KIT_ROUNDTRIP_REQUIRED=1 or
// CI=true says they may not.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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

constexpr bool is_branch(int op) { return (op & 0x1F) == 0x10; }

// A ROM and its log, and what the walk over them must give back.
struct Input {
    std::string rom, cdl;
    std::string start = "0", count, org;
};

struct Builder {
    Input in;
    void put(int byte, int flag) {
        in.rom.push_back(static_cast<char>(byte));
        in.cdl.push_back(static_cast<char>(flag));
    }
    // An instruction, its operand bytes flagged as an emulator may flag them.
    void op(int opcode, int lo = 0, int hi = 0, int operand_flag = 0) {
        put(opcode, 0x01);
        if (length[static_cast<std::size_t>(opcode)] > 1) put(lo, operand_flag);
        if (length[static_cast<std::size_t>(opcode)] > 2) put(hi, operand_flag);
    }
};

std::string hex(std::size_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%zX", value);
    return text;
}

// The bytes a walk takes: whole items from the start, as long as the count
// lasts and both inputs hold an item's first byte and its flag, and the ROM
// its other bytes.
std::string walked(const Input& in) {
    const std::size_t start = std::stoul(in.start, nullptr, 16), count = std::stoul(in.count, nullptr, 16);
    std::size_t at = 0;
    while (at < count && start + at < in.rom.size() && at < in.cdl.size()) {
        const int first = static_cast<unsigned char>(in.rom[start + at]);
        const int flag = static_cast<unsigned char>(in.cdl[at]);
        std::size_t n = static_cast<std::size_t>((flag & 1)      ? length[static_cast<std::size_t>(first)]
                                                 : (flag & 0x80) ? 2
                                                                 : 1);
        if (n == 0) n = 1;
        if (start + at + n > in.rom.size()) break;
        at += n;
    }
    return in.rom.substr(start, at);
}

// Every opcode value: each documented one, those with a 16-bit operand also
// below $100, every branch direction; the others as bad ops; then data
// bytes and words.
Input all_opcodes() {
    Builder b;
    constexpr std::array<int, 8> displacements = {0x00, 0x7F, 0x80, 0xFE, 0xFF, 0x10, 0xF0, 0x01};
    int branch = 0;
    // Room for the backward branches and a forward one.
    for (int i = 0; i < 130; ++i) b.op(0xEA);
    for (int op = 0; op < 256; ++op) {
        switch (length[static_cast<std::size_t>(op)]) {
        case 0: b.put(op, 0x01); break;
        case 1: b.op(op); break;
        case 2:
            b.op(op, is_branch(op) ? displacements[static_cast<std::size_t>(branch++)] : (op * 7 + 3) & 0xFF);
            break;
        case 3:
            for (int high : {0x00, op}) b.op(op, (op * 5 + 1) & 0xFF, high);
            break;
        }
    }
    for (int i = 0; i < 130; ++i) b.op(0xEA);
    for (int v : {0x00, 0x3F, 0xFF}) b.put(v, 0x00);
    for (int w : {0xA5F0, 0x0012, 0x0000, 0xFFFF}) {
        b.put(w & 0xFF, 0x80);
        b.put(w >> 8, 0x00);
    }
    b.in.count = hex(b.in.rom.size());
    b.in.org = "8000";
    return b.in;
}

// The marks walk from item to item from the start of each third of what
// they mark at once (the bytes less the two the last item may take) too,
// when that is 4 KiB or more.
constexpr std::size_t marked_at_once(std::size_t size) { return size - 2; }

// Code that reads the high bytes of data words flagged as words at every
// byte, so that an item that starts at the other parity is another word:
// the walk from the second third never meets the items of the walk from
// the start.
Input words_out_of_step() {
    Builder b;
    constexpr std::size_t code = 0x401, size = 0x1004;
    static_assert(code % 2 != marked_at_once(size) / 3 % 2 && code < marked_at_once(size) / 3);
    const std::uint32_t first_high = 0x8000 + code + 1;
    for (std::uint32_t k = 0; b.in.rom.size() + 3 <= code; ++k) {
        const std::uint32_t target = first_high + k * 74 % 0xC00;  // LDA absolute
        b.op(0xAD, static_cast<int>(target & 0xFF), static_cast<int>(target >> 8));
    }
    while (b.in.rom.size() < code) b.op(0xEA);
    for (std::size_t i = 0; b.in.rom.size() < size; ++i) b.put(static_cast<int>(i * 13 & 0xFF), 0x80);
    b.in.count = hex(size);
    b.in.org = "8000";
    return b.in;
}

// Code in which the walks from the second and the third third first take
// an operand for a JSR, an item of their own, and meet the items of the
// walk before only after it: between, reads of the first third, and of the
// bytes those guesses took.
Input walks_meet_past_a_guess() {
    Builder b;
    constexpr std::size_t size = 0x1004;
    // Reads of the last byte of each guess, which the item from before it
    // holds.
    for (std::size_t third : {marked_at_once(size) / 3, marked_at_once(size) * 2 / 3}) {
        const auto target = static_cast<std::uint32_t>(0x8000 + third + 1);
        b.op(0xAD, static_cast<int>(target & 0xFF), static_cast<int>(target >> 8));
    }
    std::uint32_t k = 0;
    for (std::size_t third : {marked_at_once(size) / 3, marked_at_once(size) * 2 / 3}) {
        while (b.in.rom.size() + 3 <= third - 1) {
            const std::uint32_t target = 0x8000 + k++ * 29 % 0x500;  // LDA absolute
            b.op(0xAD, static_cast<int>(target & 0xFF), static_cast<int>(target >> 8));
        }
        while (b.in.rom.size() < third - 1) b.op(0xEA);
        b.op(0xAD, 0x20, 0x90, 0x01);  // LDA $9020, its low byte JSR's opcode
        b.op(0xEA);
    }
    while (b.in.rom.size() < size) b.op(0xEA);
    b.in.count = hex(size);
    b.in.org = "8000";
    return b.in;
}

// Any bytes under any flags: bad ops, words, branches anywhere.
Input random_bytes(unsigned seed, std::size_t size, const std::string& org) {
    std::mt19937 random(seed);
    Builder b;
    for (std::size_t i = 0; i < size; ++i) {
        const int flag = static_cast<int>(random() % 4);
        b.put(static_cast<int>(random() & 0xFF), flag == 0 ? 0x00 : flag == 1 ? 0x80 : flag == 2 ? 0x01 : 0xFF);
    }
    b.in.count = hex(size);
    b.in.org = org;
    return b.in;
}

// Valid code and data whose every reference lands well inside the walked
// range or well outside it, so that moving the code by a byte cannot carry
// a target across either end. Reads, stores and jumps in range; operands
// below $100; branches both ways.
Input program(unsigned seed, std::size_t size, std::uint32_t org) {
    std::mt19937 random(seed);
    Builder b;
    constexpr std::array<int, 14> absolutes = {0xAD, 0xBD, 0xB9, 0xAE, 0xAC, 0xCD, 0x6D,
                                               0x2C, 0x8D, 0x9D, 0xEE, 0x4C, 0x20, 0x6C};
    constexpr std::array<int, 10> others = {0xEA, 0xA9, 0xA5, 0x85, 0xE8, 0x60, 0xB1, 0x0A, 0xA2, 0x91};
    while (b.in.rom.size() + 3 < size) {
        const std::size_t at = b.in.rom.size();
        const int pick = static_cast<int>(random() % 10);
        if (pick < 4) {
            const int op = absolutes[random() % absolutes.size()];
            const int where = static_cast<int>(random() % 3);
            const std::uint32_t value = where == 0   ? org + 8 + static_cast<std::uint32_t>(random() % (size - 16))
                                        : where == 1 ? random() % 0x100
                                                     : 0x2000 + random() % 0x4000;
            b.op(op, static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF));
        } else if (pick < 6 && at > 140 && at + 140 < size) {
            b.op(0xD0 + 0x20 * static_cast<int>(random() % 2) - 0xC0 * static_cast<int>(random() % 2),
                 static_cast<int>(random() & 0xFF));
        } else if (pick < 7) {
            const bool word = random() % 2 == 0;
            b.put(static_cast<int>(random() & 0xFF), word ? 0x80 : 0x00);
            if (word) b.put(static_cast<int>(random() & 0xFF), 0x00);
        } else {
            const int op = others[random() % others.size()];
            b.op(op, static_cast<int>(random() & 0xFF));
        }
    }
    while (b.in.rom.size() < size) b.op(0xEA);
    b.in.count = hex(size);
    b.in.org = hex(org);
    return b.in;
}

// More than 64 KiB of ROM, the walk's addresses passing $FFFF: random
// items up to the turn, then a branch forward over it, an instruction
// across it, a branch back over it and a read of a byte of that
// instruction, then random items again.
Input past_ffff(std::size_t before, std::size_t walk, std::uint32_t org) {
    const Input random = random_bytes(7, walk, hex(org));
    const std::size_t turn = 0x10000 - (org & 0xFFFF);  // the offset of the first address past $FFFF
    Input head = random;
    head.rom = random.rom.substr(0, turn - 8);
    head.count = hex(head.rom.size());
    Builder w;
    w.in.rom = walked(head);
    w.in.cdl = random.cdl.substr(0, w.in.rom.size());
    while (w.in.rom.size() < turn - 3) w.op(0xEA);
    w.op(0xD0, 0x04);        // to the middle of the branch back
    w.op(0xAD, 0x34, 0x12);  // from the last address below the turn
    w.op(0xF0, 0xF9);        // to the branch forward
    w.op(0xAD, 0x00, 0x00);  // a read of $0000 of this piece: inside the item from the piece before
    for (std::size_t i = w.in.rom.size(); i < walk; ++i)
        w.put(static_cast<unsigned char>(random.rom[i]), static_cast<unsigned char>(random.cdl[i]));
    Input in;
    in.rom = std::string(before, '\xEE') + w.in.rom + std::string(0x10, '\xEE');
    in.cdl = w.in.cdl + std::string(0x10, '\0');
    in.start = hex(before);
    in.count = hex(walk);
    in.org = hex(org);
    return in;
}

// The walk ends inside items: the count inside a three-byte instruction,
// which is taken whole, then the ROM inside the next, which is not.
Input ends_mid_item() {
    Builder b;
    b.op(0xEA);
    b.op(0xAD, 0x00, 0x80);
    b.put(0x20, 0x01);
    b.put(0x00, 0x00);
    b.in.count = "2";
    b.in.org = "8000";
    return b.in;
}

Input rom_ends_mid_item() {
    Input in = ends_mid_item();
    in.count = "10";
    return in;
}

// Random items up to $FFEF, eight NOPs, then from $FFF8 or $FFF9 an item
// that reaches into the vectors' first byte, with the rest of them flagged
// as data bytes: an instruction keeps the table as it is, a word becomes a
// byte before it.
Input into_vectors(int opcode, int flag) {
    Input in = random_bytes(5, 0x7F0, "F800");
    Builder b{in};
    for (int k = 0; k < 8; ++k) b.put(0xEA, 0x01);
    if (flag == 0x80) b.put(0xEA, 0x01);
    b.put(opcode, flag);
    while (b.in.rom.size() < 0x800) b.put(static_cast<int>(0x11 * b.in.rom.size() & 0xFF), 0x00);
    b.in.count = "800";
    return b.in;
}

// Random items up to $FFEF, NOPs, then a branch to $FFFF, where the last
// item, a jump back to it, reaches past the count and the piece.
Input last_item_past_ffff() {
    Input in = random_bytes(6, 0xFF0, "F000");
    Builder b{in};
    while (b.in.rom.size() < 0xFFC) b.op(0xEA);
    b.op(0xD0, 0x01);
    b.op(0xEA);
    b.op(0x4C, 0xFC, 0xFF);
    b.in.count = "1000";
    return b.in;
}

// A program, then a table of words that lead to its instructions, each
// also one below its instruction as a return address; then zeros, and at
// $FFFA the vectors, which lead to instructions, flagged as a log that
// never read them leaves them.
Input with_vectors() {
    Builder b{program(6, 0x2000, 0x8000)};
    std::vector<std::uint32_t> starts;
    for (std::size_t i = 0x10; i + 0x100 < b.in.cdl.size(); ++i)
        if (b.in.cdl[i] == '\x01') starts.push_back(static_cast<std::uint32_t>(0x8000 + i));
    for (std::size_t k = 0; k < 8; ++k) {
        const std::uint32_t target = starts[k * starts.size() / 8];
        for (std::uint32_t word : {target, target - 1}) {
            b.put(static_cast<int>(word & 0xFF), 0x80);
            b.put(static_cast<int>(word >> 8), 0x00);
        }
    }
    while (b.in.rom.size() < 0x7FFA) b.put(0x00, 0x00);
    for (std::size_t k : {1, 2, 3}) {
        const std::uint32_t target = starts[k * starts.size() / 4];
        b.put(static_cast<int>(target & 0xFF), 0x00);
        b.put(static_cast<int>(target >> 8), 0x00);
    }
    b.in.count = hex(b.in.rom.size());
    return b.in;
}

// Jumps through tables no log marks: through RTS from a table of high
// bytes and one of low bytes, each entry one below its handler; through a
// pointer in zero page from two byte tables, low first and high first; and
// from one table of words. Each table ends at a byte that leads nowhere.
Input jump_tables() {
    Builder b;
    constexpr std::uint32_t handlers = 0x8040, tables = 0x8060, entries = 4;
    const auto table = [](std::uint32_t k) { return tables + k * 0x10; };
    const auto lda_x = [&](std::uint32_t at) { b.op(0xBD, static_cast<int>(at & 0xFF), static_cast<int>(at >> 8)); };
    b.op(0xA2, 0x00);
    lda_x(table(0));  // the high bytes
    b.op(0x48);
    lda_x(table(1));
    b.op(0x48);
    b.op(0x60);
    for (std::uint32_t pair : {2u, 4u}) {
        // Low bytes stored first, then high bytes first.
        const bool low_first = pair == 2;
        lda_x(table(pair));
        b.op(0x85, low_first ? 0x10 : 0x11);
        lda_x(table(pair + 1));
        b.op(0x85, low_first ? 0x11 : 0x10);
        b.op(0x6C, 0x10, 0x00);
    }
    lda_x(table(6));
    b.op(0x85, 0x12);
    lda_x(table(6) + 1);
    b.op(0x85, 0x13);
    b.op(0x6C, 0x12, 0x00);
    while (0x8000 + b.in.rom.size() < handlers) b.op(0xEA);
    while (0x8000 + b.in.rom.size() < tables) {
        b.op(0xE8);
        b.op(0x60);
    }
    const auto handler = [](std::uint32_t k) { return handlers + 2 * k; };
    const auto bytes_of = [&](std::uint32_t k, bool high) {
        std::string t;
        for (std::uint32_t i = 0; i < entries; ++i) {
            const std::uint32_t target = handler(i + k) - (k == 0 ? 1 : 0);
            t.push_back(static_cast<char>(high ? target >> 8 : target & 0xFF));
        }
        return t;
    };
    const std::string columns[] = {bytes_of(0, true), bytes_of(0, false), bytes_of(4, false),
                                   bytes_of(4, true), bytes_of(8, true),  bytes_of(8, false)};
    for (const std::string& column : columns) {
        for (char byte : column) b.put(static_cast<unsigned char>(byte), 0x00);
        while ((0x8000 + b.in.rom.size()) % 0x10 != 0) b.put(0xFF, 0x00);
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        b.put(static_cast<int>(handler(12 + i) & 0xFF), 0x00);
        b.put(static_cast<int>(handler(12 + i) >> 8), 0x00);
    }
    for (int i = 0; i < 0x10; ++i) b.put(0xFF, 0x00);
    b.in.count = hex(b.in.rom.size());
    b.in.org = "8000";
    return b.in;
}

// Reads and stores of every address from the PPU's registers to the disk
// system's sound, and calls of every address of the BIOS's routines, so
// that each name --hardware has is used.
Input every_register() {
    Builder b;
    for (std::uint32_t from : {0x2000u, 0x4000u})
        for (std::uint32_t a = from; a < from + 0xA0; ++a) {
            b.op(0xAD, static_cast<int>(a & 0xFF), static_cast<int>(a >> 8));
            b.op(0x9D, static_cast<int>(a & 0xFF), static_cast<int>(a >> 8));
        }
    for (std::uint32_t a = 0xE140; a < 0xEC30; ++a) b.op(0x20, static_cast<int>(a & 0xFF), static_cast<int>(a >> 8));
    b.op(0x4C, 0xF8, 0xE1);
    b.in.count = hex(b.in.rom.size());
    b.in.org = "8000";
    return b.in;
}

// The tables and addresses that the code reads and no log marks: a table of
// words through RTS, its last entry to code the log never ran; a pointer
// table read through (zp),y; words in records of four, jumped through
// JMP (zp); an address from two immediates and one from a base added.
Input read_by_the_code() {
    Input in;
    in.rom = std::string(
        "\x0A\xAA\xBD\x12\x80\x48\xBD\x11\x80\x48\x60\xEA\xEA\x60\xEA\xEA\x60\x0A\x80\x0B\x80"
        "\x0D\x80\xFF\xFF",
        25);
    in.cdl = std::string("\1\1\1\0\0\1\1\0\0\1\1\1\1\1\0\0\0\0\0\0\0\0\0\0\0", 25);
    const auto at = [&](std::uint32_t address) {
        while (0x8000 + in.rom.size() < address) {
            in.rom.push_back('\xFF');
            in.cdl.push_back('\0');
        }
    };
    const auto put = [&](std::initializer_list<int> bytes, std::initializer_list<int> flags) {
        for (int b : bytes) in.rom.push_back(static_cast<char>(b));
        for (int f : flags) in.cdl.push_back(static_cast<char>(f));
    };
    at(0x8020);
    // $8020: lda T,x / sta $06 / ldy #0 / lda T+1,x / sta $07 / lda ($06),y / rts; T = $8032
    put({0xBD, 0x32, 0x80, 0x85, 0x06, 0xA0, 0x00, 0xBD, 0x33, 0x80, 0x85, 0x07, 0xB1, 0x06, 0x60},
        {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1});
    at(0x8030);
    put({0x41, 0x00, 0x30, 0x80, 0x36, 0x80, 0x42, 0x00}, {0, 0, 0, 0, 0, 0, 0, 0});
    at(0x8040);
    // $8040: asl / asl / tax / lda R,x / sta $00 / lda R+1,x / sta $01 / jmp ($0000); R = $8050
    put({0x0A, 0x0A, 0xAA, 0xBD, 0x50, 0x80, 0x85, 0x00, 0xBD, 0x51, 0x80, 0x85, 0x01, 0x6C, 0x00, 0x00},
        {1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0});
    put({0x58, 0x80, 0x01, 0x02, 0x59, 0x80, 0x03, 0x04, 0xEA, 0x60}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1});
    at(0x8060);
    // $8060: lda #<$8080 / sta $02 / lda #>$8080 / sta $03 / lda $10 / clc / adc #<$8081 / sta $04 /
    // lda #>$8081 / adc #0 / sta $05 / lda ($02),y / lda ($04),y / rts
    put({0xA9, 0x80, 0x85, 0x02, 0xA9, 0x80, 0x85, 0x03, 0xA5, 0x10, 0x18, 0x69, 0x81,
         0x85, 0x04, 0xA9, 0x80, 0x69, 0x00, 0x85, 0x05, 0xB1, 0x02, 0xB1, 0x04, 0x60},
        {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1});
    at(0x8080);
    put({0x43, 0x44, 0x45}, {0, 0, 0});
    in.count = hex(in.rom.size());
    in.org = "8000";
    return in;
}

Input sample_program() {
    kit::test::ScratchDir dir;
    std::string made = "'" KIT_SAMPLEGEN "' '" + dir.path() + "' > /dev/null";
    if (std::system(made.c_str()) != 0) return {};
    return {dir.read("sample.rom"), dir.read("sample.cdl"), "10", "2A", "8000"};
}

struct Syntax {
    std::string name;
    std::string tool;
    std::size_t most;  // the most bytes one run can make
};

const std::vector<Syntax> syntaxes = {
    {"ca65", "ca65", 1u << 30},
    {"acme", "acme", 0x10000},
    {"xa", "xa", 0x10000},
    {"dasm", "dasm", 1u << 30},
};

bool required() {
    const char* required = std::getenv("KIT_ROUNDTRIP_REQUIRED");
    const char* ci = std::getenv("CI");
    return (required && std::string(required) == "1") || (ci && std::string(ci) == "true");
}

// Nothing when the assembler is there; else why the row cannot run.
std::string missing(const Syntax& s) {
    std::string probe = "command -v " + s.tool + " > /dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return "";
    return s.tool + " is not installed (Debian package " +
           (s.name == "ca65" ? "cc65"
            : s.name == "xa" ? "xa65"
                             : s.name) +
           ")";
}

#define NEED_ASSEMBLER(s)                                                          \
    do {                                                                           \
        const std::string why = missing(s);                                        \
        if (!why.empty()) {                                                        \
            if (required()) FAIL() << why << ", and the round trips are required"; \
            GTEST_SKIP() << why;                                                   \
        }                                                                          \
    } while (0)

std::string first_difference(const std::string& expected, const std::string& actual) {
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    std::ostringstream os;
    os << "sizes " << expected.size() << " and " << actual.size() << ", first difference at offset $" << hex(at);
    return os.str();
}

// seamwalk over the input into s.asm, with `options` besides the syntax;
// its console in seamwalk.log.
bool disassemble(const kit::test::ScratchDir& dir, const Syntax& s, const std::string& options, const Input& in) {
    dir.write("s.rom", in.rom);
    dir.write("s.cdl", in.cdl);
    std::string run = "cd '" + dir.path() + "' && '" KIT_SEAMWALK "' --syntax " + s.name + " " + options + " s.rom " +
                      in.start + " s.cdl 0 " + in.count + " s.asm n " + in.org + " > seamwalk.log 2>&1";
    return std::system(run.c_str()) == 0;
}

// The command that the first line of the source gives, which makes s.bin:
// the comment is tested with the source.
std::string head_command(const std::string& source) {
    const std::string lead = "; assemble with ";
    const std::size_t end = source.find("\r\n");
    if (source.compare(0, lead.size(), lead) != 0 || end == std::string::npos) return {};
    return source.substr(lead.size(), end - lead.size());
}

bool assemble(const kit::test::ScratchDir& dir) {
    const std::string command = head_command(dir.read("s.asm"));
    if (command.empty()) {
        ADD_FAILURE() << "no command at the top of the source";
        return false;
    }
    std::string run = "cd '" + dir.path() + "' && rm -f s.bin && (" + command + ") > assembler.log 2>&1";
    return std::system(run.c_str()) == 0;
}

struct Row {
    std::string name;
    Input (*make)();
    bool over_64k = false;  // more bytes than acme and xa make in one run
};

const std::vector<Row> inputs = {
    {"all_opcodes", all_opcodes},
    {"random_1", [] { return random_bytes(1, 0x1000, "8000"); }},
    {"random_2", [] { return random_bytes(2, 0x1000, "C000"); }},
    {"random_low", [] { return random_bytes(3, 0x800, "0"); }},
    {"instruction_into_vectors", [] { return into_vectors(0xAD, 0x01); }},
    {"word_into_vectors", [] { return into_vectors(0x34, 0x80); }},
    {"last_item_past_ffff", last_item_past_ffff},
    {"program", [] { return program(4, 0x2000, 0x8000); }},
    {"words_out_of_step", words_out_of_step},
    {"walks_meet_past_a_guess", walks_meet_past_a_guess},
    {"ends_mid_item", ends_mid_item},
    {"rom_ends_mid_item", rom_ends_mid_item},
    {"past_ffff", [] { return past_ffff(0x11000, 0x8000, 0xC000); }},
    {"past_ffff_over_64k", [] { return past_ffff(0x100, 0x14000, 0xF000); }, true},
    {"sample", sample_program},
    {"with_vectors", with_vectors},
    {"every_register", every_register},
    {"jump_tables", jump_tables},
    {"read_by_the_code", read_by_the_code},
};

// Names of zero-page addresses and of a few above them, as a plain list
// and as Mesen's labels with a range across $FF, for --symbols.
std::string names_list() {
    std::string text;
    char line[32];
    for (unsigned a = 0; a < 0x100; a += 3) {
        std::snprintf(line, sizeof line, "ram_%02X = $%02X\n", a, a);
        text += line;
    }
    for (unsigned a = 0x100; a < 0x800; a += 0x35) {
        std::snprintf(line, sizeof line, "ram_%03X = $%04X\n", a, a);
        text += line;
    }
    return text;
}

const std::string names_mlb = "NesInternalRam:0001:one\nNesInternalRam:0059:rng_seed\nNesInternalRam:00F0-0105:buf\n";

// The options besides the syntax, and the name of a row with them; a
// names file they read is written beside the input.
struct OptionSet {
    std::string name;
    std::string options;
    std::string names_file = {};
    std::string names = {};
};

const std::vector<OptionSet> option_sets = {
    {"plain", ""},
    {"labels", "--labels"},
    {"plain_one_per_line", "--bytes-per-line 1"},
    {"labels_one_per_line", "--labels --bytes-per-line 1"},
    {"nes", "--labels --word-labels --hardware nes"},
    {"nes_follow", "--labels --word-labels --hardware nes --follow"},
    {"fds_rows_of_3", "--labels --word-labels --hardware fds --bytes-per-line 3"},
    {"fds_numbers", "--hardware fds"},
    {"zero_page_names", "--labels --symbols s.names", "s.names", names_list()},
    {"zero_page_names_nes", "--labels --word-labels --hardware nes --symbols s.mlb --bytes-per-line 1", "s.mlb",
     names_mlb},
};

struct Case {
    std::size_t syntax;
    std::size_t options;
    std::size_t input;
};

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (std::size_t s = 0; s < syntaxes.size(); ++s)
        for (std::size_t o = 0; o < option_sets.size(); ++o)
            for (std::size_t i = 0; i < inputs.size(); ++i)
                if (!inputs[i].over_64k || syntaxes[s].most > 0x10000) cases.push_back({s, o, i});
    return cases;
}

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, AssemblesToTheBytesWalked) {
    const Syntax& s = syntaxes[GetParam().syntax];
    NEED_ASSEMBLER(s);
    const Input in = inputs[GetParam().input].make();
    ASSERT_FALSE(in.rom.empty());
    const std::string expected = walked(in);
    ASSERT_LE(expected.size(), s.most) << s.name << " makes no more in one run";
    kit::test::ScratchDir dir;
    const OptionSet& o = option_sets[GetParam().options];
    if (!o.names_file.empty()) dir.write(o.names_file, o.names);
    ASSERT_TRUE(disassemble(dir, s, o.options, in)) << dir.read("seamwalk.log");
    ASSERT_TRUE(assemble(dir)) << dir.read("assembler.log");
    const std::string back = dir.read("s.bin");
    EXPECT_TRUE(back == expected) << first_difference(expected, back);
}

INSTANTIATE_TEST_SUITE_P(Rows, RoundTrip, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return syntaxes[info.param.syntax].name + "_" + option_sets[info.param.options].name +
                                    "_" + inputs[info.param.input].name;
                         });

// Every label Lxxxx of the source named one address further on.
std::string moved_labels(const std::string& source) {
    std::string out;
    for (std::size_t i = 0; i < source.size();) {
        std::size_t n = 0;
        while (source[i] == 'L' && i + 1 + n < source.size() &&
               std::isxdigit(static_cast<unsigned char>(source[i + 1 + n])) &&
               !std::islower(static_cast<unsigned char>(source[i + 1 + n])))
            ++n;
        if (n >= 4) {
            out += 'L';
            char text[16];
            std::snprintf(text, sizeof text, "%04lX", std::stoul(source.substr(i + 1, n), nullptr, 16) + 1);
            out += text;
            i += 1 + n;
        } else {
            out += source[i++];
        }
    }
    return out;
}

// A relocation row: the input, the options, and whether a fill before the
// vectors keeps the binary's length.
struct Moved {
    std::string name;
    Input (*make)();
    std::string options;
    bool fixed_length;
    // Checks the binary after the insertion against the input's bytes.
    void (*check)(const std::string& before, const std::string& after) = nullptr;
};

std::uint32_t word_at(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// The table stays at $FFFA, each vector leads to its instruction's new
// place.
void vectors_moved(const std::string& before, const std::string& after) {
    for (std::size_t at = 0x7FFA; at < 0x8000; at += 2)
        EXPECT_EQ(word_at(after, at), word_at(before, at) + 1) << "the vector at $" << hex(0x8000 + at);
}

// Every entry of jump_tables' tables, one byte further on, leads one
// byte further on.
void tables_moved(const std::string& before, const std::string& after) {
    const auto entry = [](const std::string& rom, std::size_t high, std::size_t low) {
        return static_cast<unsigned char>(rom[high]) << 8 | static_cast<unsigned char>(rom[low]);
    };
    for (std::size_t i = 0; i < 4; ++i) {
        // The tables of high and low bytes, by their places in the ROM.
        for (auto [h, l] : {std::pair<std::size_t, std::size_t>{0x60, 0x70}, {0x90, 0x80}, {0xA0, 0xB0}}) {
            const std::size_t high = h + i, low = l + i;
            EXPECT_EQ(entry(after, high + 1, low + 1), entry(before, high, low) + 1) << "entry " << i << " at " << h;
        }
        EXPECT_EQ(word_at(after, 0xC1 + 2 * i), word_at(before, 0xC0 + 2 * i) + 1) << "word " << i;
    }
}

// Every entry and half address of read_by_the_code, one byte further on,
// leads one byte further on.
void tables_read_moved(const std::string& before, const std::string& after) {
    for (std::size_t at : {0x11, 0x13, 0x15, 0x32, 0x34, 0x50, 0x54})
        EXPECT_EQ(word_at(after, at + 1), word_at(before, at) + 1) << "the entry at $" << hex(0x8000 + at);
    // The immediates' operands, each one further on.
    for (auto [low, high] : {std::pair<std::size_t, std::size_t>{0x61, 0x65}, {0x6C, 0x70}}) {
        const auto address = [](const std::string& rom, std::size_t l, std::size_t h) {
            return static_cast<unsigned char>(rom[h]) << 8 | static_cast<unsigned char>(rom[l]);
        };
        EXPECT_EQ(address(after, low + 1, high + 1), address(before, low, high) + 1) << "the immediates at " << low;
    }
}

const std::vector<Moved> moved = {
    {"program", [] { return program(5, 0x1800, 0x8000); }, "--labels", false},
    {"program_one_per_line", [] { return program(5, 0x1800, 0x8000); }, "--labels --bytes-per-line 1", false},
    {"vectors_and_word_tables", with_vectors, "--labels --word-labels", true, vectors_moved},
    {"vectors_and_word_tables_one_per_line", with_vectors, "--labels --word-labels --bytes-per-line 1", true,
     vectors_moved},
    {"jump_tables", jump_tables, "--labels --word-labels", false, tables_moved},
    {"jump_tables_one_per_line", jump_tables, "--labels --word-labels --bytes-per-line 1", false, tables_moved},
    {"vectors_followed", with_vectors, "--labels --word-labels --follow", true, vectors_moved},
    {"read_by_the_code", read_by_the_code, "--labels --word-labels --follow", false, tables_read_moved},
};

using MovedCase = std::tuple<std::size_t, std::size_t>;  // the syntax, the row

class Relocation : public ::testing::TestWithParam<MovedCase> {};

TEST_P(Relocation, AnInstructionAtTheTopMovesEveryTargetInRange) {
    const Syntax& s = syntaxes[std::get<0>(GetParam())];
    const Moved& row = moved[std::get<1>(GetParam())];
    NEED_ASSEMBLER(s);
    Input in = row.make();
    kit::test::ScratchDir dir;
    ASSERT_TRUE(disassemble(dir, s, row.options, in)) << dir.read("seamwalk.log");
    const std::string original = dir.read("s.asm");
    // After the head's comment and blank line, the origin and its blank line.
    std::size_t top = original.find("\r\n\r\n");
    ASSERT_NE(top, std::string::npos);
    top = original.find("\r\n\r\n", top + 4);
    ASSERT_NE(top, std::string::npos);
    std::string grown = original;
    grown.insert(top + 4, "\tnop\r\n");
    dir.write("s.asm", grown);
    ASSERT_TRUE(assemble(dir)) << dir.read("assembler.log");

    Input again = in;
    again.rom = dir.read("s.bin");
    again.cdl = "\x01" + in.cdl;
    if (row.fixed_length) {
        // The fill took the byte.
        ASSERT_EQ(again.rom.size(), in.rom.size());
        again.cdl.pop_back();
    } else {
        ASSERT_EQ(again.rom.size(), in.rom.size() + 1);
    }
    if (row.check) row.check(in.rom, again.rom);
    again.count = hex(again.rom.size());
    ASSERT_TRUE(disassemble(dir, s, row.options, again)) << dir.read("seamwalk.log");
    std::string expected = moved_labels(grown);
    EXPECT_EQ(dir.read("s.asm"), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Relocation,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 4),
                                            ::testing::Range<std::size_t>(0, moved.size())),
                         [](const ::testing::TestParamInfo<MovedCase>& info) {
                             return syntaxes[std::get<0>(info.param)].name + "_" + moved[std::get<1>(info.param)].name;
                         });

}  // namespace
