#pragma once

// The two forms of an image: an FDS image with its fwNES header or without
// it, an iNES ROM with its header (and trainer) or bare; and whether a
// disk's sides still read as blocks.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bytepatch/patch.h"
#include "common/ines.h"

namespace bytepatch {

enum class ImageForm {
    other,        // neither FDS nor iNES, or a bare ROM: nothing tells
    fds_header,   // "FDS" 1A and the sides
    fds_bare,     // the sides alone
    ines_header,  // "NES" 1A, the header (and trainer) before PRG and CHR
};

ImageForm form_of(View image);

// The fwNES header for an image body of `size` bytes: its sides, rounded up.
std::array<unsigned char, 16> fds_header_for(std::uint64_t size);

// The bytes before an iNES ROM's PRG ROM: the header, and the trainer
// where its flag says there is one; 0 when the file is shorter.
std::size_t ines_head_size(View rom);

// A side's blocks as far as they read, in the order 1, 2, then 3 and 4
// for each file of the amount block 2 gives.
struct SideCheck {
    bool whole = false;
    std::string broken;  // where it stops: "block 4 of file 3"
};
// Every side of a headerless image (`body`), in order.
std::vector<SideCheck> check_sides(View body);

}  // namespace bytepatch
