// Makes a ROM and its code/data log for timing seamwalk: runs of valid
// instructions (flag 01 on each opcode byte, 00 on its operands) between
// runs of data flagged 00 (bytes) or 80 (words).
// Usage: romgen <size in bytes> <rom path> <cdl path>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Pick {
    unsigned char opcode;
    int length;
};

// A spread of common instructions of every length and several modes.
constexpr Pick picks[] = {
    {0xEA, 1}, {0xE8, 1}, {0xC8, 1}, {0xCA, 1}, {0x88, 1}, {0x18, 1}, {0x38, 1}, {0xAA, 1}, {0x8A, 1}, {0x0A, 1},
    {0x4A, 1}, {0x60, 1}, {0x48, 1}, {0x68, 1}, {0xA9, 2}, {0xA5, 2}, {0x85, 2}, {0xD0, 2}, {0xF0, 2}, {0xB1, 2},
    {0x91, 2}, {0x29, 2}, {0x69, 2}, {0xC9, 2}, {0xB5, 2}, {0x95, 2}, {0xA2, 2}, {0x10, 2}, {0xA1, 2}, {0xB6, 2},
    {0xAD, 3}, {0x8D, 3}, {0xBD, 3}, {0x9D, 3}, {0x20, 3}, {0x4C, 3}, {0xB9, 3}, {0x99, 3}, {0xEE, 3}, {0x6C, 3},
};

std::uint32_t state = 12345;
std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: romgen <size> <rom> <cdl>\n", stderr);
        return 1;
    }
    const std::size_t size = std::strtoull(argv[1], nullptr, 0);
    std::vector<unsigned char> rom, cdl;
    rom.reserve(size + 3);
    cdl.reserve(size + 3);
    while (rom.size() < size) {
        for (std::uint32_t n = 8 + next() % 56; n > 0; --n) {
            const Pick& p = picks[next() % (sizeof picks / sizeof picks[0])];
            rom.push_back(p.opcode);
            cdl.push_back(0x01);
            for (int i = 1; i < p.length; ++i) {
                rom.push_back(static_cast<unsigned char>(next()));
                cdl.push_back(0x00);
            }
        }
        for (std::uint32_t n = 4 + next() % 28; n > 0; --n) {
            bool word = next() % 2 == 0;
            rom.push_back(static_cast<unsigned char>(next()));
            cdl.push_back(word ? 0x80 : 0x00);
            if (word) {
                rom.push_back(static_cast<unsigned char>(next()));
                cdl.push_back(0x00);
            }
        }
    }
    rom.resize(size);
    cdl.resize(size);
    std::FILE* r = std::fopen(argv[2], "wb");
    std::FILE* c = std::fopen(argv[3], "wb");
    if (!r || !c || std::fwrite(rom.data(), 1, size, r) != size || std::fwrite(cdl.data(), 1, size, c) != size ||
        std::fclose(r) != 0 || std::fclose(c) != 0) {
        std::perror("romgen");
        return 1;
    }
    return 0;
}
