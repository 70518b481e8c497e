#pragma once

#include <cstdio>
#include <span>

namespace sidereel {

// Checks a disk image, in the fwNES container or headerless (the sides
// alone), lists every side block by block on `out` and, given "-o", writes
// every file out into one directory per side. The arguments are those after
// the program's name. Returns the exit code; -1
// when a written file or the image would not close, 6 when the listing or a
// write-out failed. The working directory is the caller's again on return.
int run(std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace sidereel
