#pragma once

// File names made from a disk's eight-byte names, the same on every system,
// so that a tree written on one opens on another.

#include <string>
#include <string_view>

namespace fdsdisk {

// The stem as sidereel makes it (white space and path separators become
// underscores, the stem ends at the first NUL), with what Windows needs of
// it besides: the bytes < > " | ? * and the control bytes become
// underscores, and a device name (CON, AUX, COM1, ...) before the first full
// stop gets an underscore after it. Bytes from 0x80 up become underscores as
// well: they are no text in any one encoding, and a name must be text to be
// kept in a manifest.
std::string portable_file_stem(std::string_view name);

// How names are told apart where letters' case is not: two names of one key
// are one file on Windows.
std::string name_key(std::string_view name);

}  // namespace fdsdisk
