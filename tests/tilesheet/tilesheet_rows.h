#pragma once

// What tilesheet's tests share: a run of the core in the working directory,
// files, and tiles of random bytes.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "tests/harness/platform.h"
#include "tilesheet/tilesheet.h"

namespace rows {

inline const kit::test::Core core = tilesheet::run;

inline void write(const std::string& path, const std::string& bytes) { kit::test::write_file(path, bytes); }
inline std::string read(const std::string& path) { return kit::test::read_file(path); }

// Runs the core in the working directory; its console is thrown away.
inline int call(const std::vector<std::string>& args) { return kit::test::call_quietly(core, args); }

// `count` bytes that no two calls with another seed share.
inline std::string random_bytes(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Pixel x of row r of the tile at `tile`: bytes 0-7 the low plane, 8-15
// the high one, bit 7 the leftmost pixel.
inline unsigned pixel(const std::string& tiles, std::size_t tile, unsigned r, unsigned x) {
    const auto low = static_cast<unsigned char>(tiles[16 * tile + r]);
    const auto high = static_cast<unsigned char>(tiles[16 * tile + 8 + r]);
    return (low >> (7 - x) & 1) | (high >> (7 - x) & 1) << 1;
}

}  // namespace rows
