#pragma once

// What sidepack's two commands share: their exit codes, the manifest's
// name, and the forms of its fields.

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "common/commandline.h"

namespace sidepack {

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,    // an input cannot be read, or the output names one
    write_failed = 3,   // a file or directory cannot be written
    not_an_image = 4,   // unpack: neither form of disk image
    bad_manifest = 5,   // pack: the manifest or one of its files is not as it must be
    side_too_long = 6,  // pack: a side's blocks no longer fit in its 65500 bytes
};

inline constexpr std::string_view manifest_name = "disk.json";
// A side's bytes after its last block, kept in its directory when they are
// not all zeros; data files all end in ".BIN", so no file is named alike.
inline constexpr std::string_view rest_name = "REST.RAW";

enum class Form { fwnes, headerless };

struct Console {
    std::FILE* out;
    std::FILE* err;
};

int unpack(const char* image, const char* dir, Console console);
// `form` overrides the manifest's when given.
int pack(const char* dir, const char* image, const Form* form, Console console);

// Bytes as text, one character per byte, the character of the byte's value
// (U+0000 to U+00FF), so that any name survives a manifest's text.
std::string byte_text(std::span<const unsigned char> bytes);
// Back again; false when a character lies above U+00FF, the text is no
// UTF-8, or it has more than `size` characters. A shorter text is padded
// with spaces.
bool text_bytes(std::string_view text, std::span<unsigned char> bytes);

std::string hex_text(std::span<const unsigned char> bytes);
// Exactly two hexadecimal digits per byte.
bool hex_bytes(std::string_view text, std::span<unsigned char> bytes);

// "0x" and four hexadecimal digits.
std::string address_text(unsigned value);

}  // namespace sidepack
