#pragma once

namespace kit {

// True when both paths name one existing file (same device and inode), so a
// caller can refuse to truncate its own input.
bool same_file(const char* a, const char* b);

}  // namespace kit
