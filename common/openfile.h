#pragma once

#include <cstdio>

namespace kit {

// fopen, but a path that names a directory is refused (errno EISDIR):
// reading one would only fail later, and far less clearly.
std::FILE* open_file(const char* path, const char* mode);

// True when both paths name one existing file (same device and inode), so a
// caller can refuse to truncate its own input.
bool same_file(const char* a, const char* b);

}  // namespace kit
