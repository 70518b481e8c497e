#pragma once

#include <cstdio>

namespace kit {

// fopen, but a path that names a directory is refused (errno EISDIR):
// reading one would only fail later, and far less clearly.
std::FILE* open_file(const char* path, const char* mode);

}  // namespace kit
