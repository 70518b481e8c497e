#pragma once

// File names made from a disk's eight-byte names: the rules every program
// that writes a disk's files out keeps to, so that a tree written by one
// opens where another would write it.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace fdsdisk {

// The file name stem made from an eight-byte disk name: white space and path
// separators become underscores, and the stem ends at the first NUL.
std::string file_stem(std::string_view name);

// What Windows also needs of a stem: the bytes < > " | ? * and the control
// bytes become underscores, and a device name (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, CONIN$, CONOUT$) as the part before the first full
// stop gets an underscore after it, since Windows opens the device for such
// a name whatever its extension.
std::string windows_file_stem(std::string stem);

// The stem that is the same on every system: file_stem with Windows' rules,
// and bytes from 0x80 up as underscores as well, since they are no text in
// any one encoding and a name must be text to be kept in a manifest.
std::string portable_file_stem(std::string_view name);

// How names are told apart where letters' case is not: two names of one key
// are one file on Windows.
std::string name_key(std::string_view name);

// The directory of side `index`: "DISK_" and the index in two or more
// hexadecimal digits.
std::string side_directory_name(std::size_t index);

// The names of one side's files, each one new on the side: a stem's first
// file is "<stem>.BIN", a later one the first free of "<stem>_2.BIN",
// "<stem>_3.BIN", ... With `fold_case`, names apart only in letters' case
// are one name, as on Windows.
class SideFileNames {
public:
    explicit SideFileNames(bool fold_case) : fold_case_(fold_case) {}
    // A new name for a file of this stem, taken from then on.
    std::string take(const std::string& stem);
    // For the next side.
    void clear();

private:
    std::string key(std::string_view name) const;

    bool fold_case_;
    std::unordered_set<std::string> taken_;
    // For each stem the next suffix worth trying: names are only ever added
    // within a side, so the first free one never moves back and the search
    // resumes where it stopped.
    std::unordered_map<std::string, int> next_suffix_;
};

}  // namespace fdsdisk
