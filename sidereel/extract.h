#pragma once

// Writing files out under "-o": the write-out switch, and the working
// directory the steps move through, which only they change.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "fdsdisk/names.h"
#include "sidereel/walk.h"

namespace sidereel {

struct Extraction {
    // `on` is the "-o" switch. The working directory of the moment is the
    // caller's, given back when the extraction ends, however the run ends.
    Extraction(std::FILE* out, std::FILE* err, bool on);
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;
    ~Extraction();

    std::FILE* out;
    std::FILE* err;
    bool write_out;
    // Set when a write-out step failed: the listing goes on, but the run
    // cannot end in success with files missing.
    bool gave_up = false;
    bool side_directory = false;
    // Set once the working directory was changed.
    bool moved = false;
    std::filesystem::path home{};
    // File names written in the current side's directory, so that a later
    // file of the same name never overwrites an earlier one. Windows' file
    // names ignore the case of letters, so there two names apart only in
    // case are one file.
#ifdef _WIN32
    fdsdisk::SideFileNames names{true};
#else
    fdsdisk::SideFileNames names{false};
#endif
};

// Changes into the base directory, making it if need be.
void enter_base_directory(Extraction& files, const char* path);

// Moves from the previous side's directory into side `side`'s one, while
// writing out is on.
void enter_side_directory(Extraction& files, int side);

// The file name stem made from an eight-byte disk name (fdsdisk's rules),
// with Windows' rules besides where the program runs there.
std::string file_stem(std::string_view name);
using fdsdisk::windows_file_stem;

}  // namespace sidereel
