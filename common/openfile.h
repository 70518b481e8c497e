#pragma once

#include <cstdio>
#include <string>

namespace kit {

// fopen, but a path that names a directory is refused (errno EISDIR):
// reading one would only fail later, and far less clearly.
std::FILE* open_file(const char* path, const char* mode);

// Appends what is left of `file` to `text`; gives 0, or the cause of a
// failed read.
int read_rest(std::FILE* file, std::string& text);

}  // namespace kit
