#pragma once

// Writing files out under "-o": the write-out switch, and the working
// directory the steps move through, which only they change.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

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
    // File names written in the current side's directory, and for each name
    // stem the next "_%i" suffix worth trying, so that a later file of the
    // same name never overwrites an earlier one.
    std::unordered_set<std::string> written{};
    std::unordered_map<std::string, int> next_suffix{};
};

// Changes into the base directory, making it if need be.
void enter_base_directory(Extraction& files, const char* path);

// Moves from the previous side's directory into side `side`'s one, while
// writing out is on.
void enter_side_directory(Extraction& files, int side);

// The file name stem made from an eight-byte disk name: white space and path
// separators become underscores, and the stem ends at the first NUL.
std::string file_stem(std::string_view name);

// What Windows also needs of a stem (file_stem applies it there only): the
// bytes < > " | ? * and the control bytes become underscores, and a device
// name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$) as
// the part before the first full stop gets an underscore after it, since
// Windows opens the device for such a name whatever its extension.
std::string windows_file_stem(std::string stem);

}  // namespace sidereel
