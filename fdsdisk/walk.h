#pragma once

// A side taken apart without losing a byte: the blocks of its usual layout
// as far as they go (disk info, file amount, then file header and data
// pairs), and the point from which the rest is kept as it stands, whether
// an end code, padding, or blocks the walk could not follow.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fdsdisk/layout.h"

namespace fdsdisk {

struct FileBlocks {
    std::size_t at;      // the file header's code; the data block follows it
    std::uint16_t size;  // as the header stores it, which the data block holds
};

struct SideWalk {
    bool info = false;    // a disk info block at the side's start
    bool amount = false;  // a file amount block right after it
    std::vector<FileBlocks> files;
    std::size_t rest = 0;  // where the walk stopped
};

// `side` is one whole side (side_size bytes).
SideWalk walk_side(std::span<const unsigned char> side);

}  // namespace fdsdisk
