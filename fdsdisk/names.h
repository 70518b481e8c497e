#pragma once

// File names made from a disk's eight-byte names: the rules every program
// that writes a disk's files out keeps to, so that a tree written by one
// opens where another would write it.

#include <string>
#include <string_view>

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

}  // namespace fdsdisk
