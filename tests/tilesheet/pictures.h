#pragma once

// Pictures as the tests make and read them, through libpng as an editor
// would: any form of PNG written from colour numbers, and an indexed one
// read back.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

struct Rgb {
    std::uint8_t r, g, b;
};

// A picture of colour numbers, one a pixel, row by row, and the colours
// they stand for.
struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<Rgb> palette;
    // An indexed picture's alpha for its first entries (its tRNS chunk).
    std::vector<std::uint8_t> alpha = {};
    // The text of its tilesheet text chunk, which an editor keeps; none
    // when empty.
    std::string text = {};
    std::uint8_t& at(std::uint32_t x, std::uint32_t y) { return pixels[std::size_t(y) * width + x]; }
    std::uint8_t at(std::uint32_t x, std::uint32_t y) const { return pixels[std::size_t(y) * width + x]; }
};

// How a picture is saved.
struct Form {
    std::string name;
    int color_type;  // PNG_COLOR_TYPE_...
    int depth;
    bool interlaced = false;
    // RGBA and grey with alpha: colour 0 is saved fully transparent, in a
    // colour that is none of the four.
    bool transparent_zero = false;
    // Colour 0 is saved half transparent instead.
    bool translucent_zero = false;
    // The text chunk is saved after the pixels.
    bool text_last = false;
};

// The forms an editor may save a tile sheet in.
std::vector<Form> editor_forms();

// The bytes of `p` saved in `form`; empty when libpng refused.
std::string encode(const Picture& p, const Form& form);
// Saves `p` in `form`; false when libpng refused.
bool save(const std::string& path, const Picture& p, const Form& form);
// An indexed picture as export writes it.
bool save_indexed(const std::string& path, const Picture& p, int depth = 2);

// Reads an indexed picture, with its palette, alpha and text; empty when
// it is none.
Picture load(const std::string& path);

// The default colours, 0F 00 10 30 through the built-in palette.
inline const std::vector<Rgb> greys = {{0x00, 0x00, 0x00}, {0x62, 0x62, 0x62}, {0xAB, 0xAB, 0xAB}, {0xFF, 0xFF, 0xFF}};

}  // namespace pictures
