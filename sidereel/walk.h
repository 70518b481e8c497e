#pragma once

// The side walk, and what it sees of the run: one side's bytes, the pending
// name and size, and the write-out step it hands each file to.

#include <array>
#include <cstdint>
#include <cstdio>

#include "fdsdisk/layout.h"

namespace sidereel {

// Whether the run goes on after a step. Only a written file that would not
// come out whole stops it; everything else ends at most one side.
enum class Status { carry_on, abort_run };

struct Side {
    std::FILE* out;
    std::FILE* err;
    int index = 0;
    std::array<unsigned char, fdsdisk::side_size> bytes{};
    // What the last file header said. The name outlives its side on purpose:
    // a file data block at the start of the next side still shows it.
    std::array<char, fdsdisk::name_size + 1> pending_name{};
    std::uint16_t pending_size = 0;
};

// The write-out steps' own state (extract.h); the walk only hands it on.
struct Extraction;

// Walks the blocks of `side.bytes`, printing each one, and gives every file
// data block to the write-out step.
Status walk(Side& side, Extraction& files);

// The write-out step: writes one file data block's bytes out under the
// pending name, while writing out is on.
Status write_file(Extraction& files, const Side& side, const unsigned char* bytes);

// Writes `count` spaces and a terminator into `buffer` (only the terminator
// for a count of 0 or less), for the label column of the listing.
void buildspacebuffer(std::array<char, 64>& buffer, int count);

}  // namespace sidereel
