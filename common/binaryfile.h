#pragma once

namespace kit {

// True when `path` names an existing regular file that holds a NUL byte in
// its first 4096 bytes: a ROM, a log, a disk image or a program, never a
// text file. A program refuses such a file as a text output before opening
// it for writing, since two names swapped on the command line would
// otherwise overwrite or append to an input. A missing, empty or unreadable
// file, and anything that is not a regular file (a device, a pipe), is not
// taken for one.
bool binary_file(const char* path);

}  // namespace kit
