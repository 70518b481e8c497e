#pragma once

#include <cstdio>

namespace kit {

// Closes a stream the run has written: flushed and tested first, since a
// C runtime may lose a failed write-back inside fclose and still return 0.
// False when any write, the flush or the close failed; errno then holds the
// first cause. The stream is closed either way.
bool close_written(std::FILE* file);

}  // namespace kit
