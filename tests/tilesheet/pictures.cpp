/*
 * Turns a Picture of colour numbers into PNG bytes in a chosen Form, and reads an indexed PNG
 * back, so tests can make fixtures of many kinds and inspect results. Encoding first packs the
 * rows, then hands them to libpng, which appends to a string; saving writes that string to a file.
 * Loading keeps the palette numbers as they stand instead of turning them into colours. Failures
 * come back as an empty string, false or an empty Picture, and libpng's errors are caught by
 * setjmp in the two functions that drive it.
 */
#include "tests/tilesheet/pictures.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace pictures {

// The flags after the depth are interlaced and then transparent_zero. No form here sets
// translucent_zero or text_last.
std::vector<Form> editor_forms() {
    return {
        {"indexed 2-bit", PNG_COLOR_TYPE_PALETTE, 2},
        {"indexed 4-bit", PNG_COLOR_TYPE_PALETTE, 4},
        {"indexed 8-bit", PNG_COLOR_TYPE_PALETTE, 8},
        {"indexed interlaced", PNG_COLOR_TYPE_PALETTE, 2, true},
        {"indexed colour 0 transparent", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"RGB", PNG_COLOR_TYPE_RGB, 8},
        {"RGB interlaced", PNG_COLOR_TYPE_RGB, 8, true},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGBA colour 0 transparent", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
        {"grey", PNG_COLOR_TYPE_GRAY, 8},
        {"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, true},
        {"RGB 16-bit", PNG_COLOR_TYPE_RGB, 16},
        {"RGBA 16-bit interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true, true},
        {"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16},
    };
}

namespace {

// PNG stores 16-bit samples with the high byte first. At other depths the value must fit one byte.
void put(std::vector<unsigned char>& row, unsigned value, int depth) {
    if (depth == 16) row.push_back(static_cast<unsigned char>(value >> 8));
    row.push_back(static_cast<unsigned char>(value));
}

// Every row of `p` in `form`, packed as PNG packs it.
std::vector<std::vector<unsigned char>> rows_of(const Picture& p, const Form& form) {
    std::vector<std::vector<unsigned char>> rows;
    const int d = form.depth;
    // Stretches 8 bits to 16 by repeating the byte: 0xAB * 257 = 0xABAB, and 255 becomes 65535,
    // still full.
    const unsigned scale = d == 16 ? 257 : 1;
    for (std::uint32_t y = 0; y < p.height; ++y) {
        std::vector<unsigned char> row;
        if (form.color_type == PNG_COLOR_TYPE_PALETTE) {
            // Rounded up to whole bytes: 12 pixels of 2 bits take 3 bytes, 13 take 4.
            row.assign((std::size_t(p.width) * unsigned(d) + 7) / 8, 0);
            for (std::uint32_t x = 0; x < p.width; ++x) {
                const std::size_t bit = std::size_t(x) * unsigned(d);
                // The leftmost pixel takes the highest bits. At depth 2, x 5 starts at bit 10:
                // byte 1, shifted by 8 - 2 - 2 = 4. The value is not masked, so one too big for
                // the depth would spill into its neighbour.
                row[bit / 8] = static_cast<unsigned char>(row[bit / 8] | p.at(x, y) << (8 - d - int(bit % 8)));
            }
        } else {
            for (std::uint32_t x = 0; x < p.width; ++x) {
                const std::uint8_t v = p.at(x, y);
                const bool clear = form.transparent_zero && v == 0;
                // A transparent pixel's colour is none of the four.
                const Rgb c = clear ? Rgb{0x12, 0x34, 0x56} : p.palette[v];
                if (form.color_type & PNG_COLOR_MASK_COLOR) {
                    put(row, c.r * scale, d);
                    put(row, c.g * scale, d);
                    put(row, c.b * scale, d);
                } else {
                    // Grey forms take the red part alone, which stands for the colour only while
                    // the palette is grey.
                    put(row, (clear ? 0x77u : c.r) * scale, d);
                }
                // Clear wins over translucent when a form asks for both.
                const unsigned alpha = clear ? 0 : form.translucent_zero && v == 0 ? 128 : 255;
                if (form.color_type & PNG_COLOR_MASK_ALPHA) put(row, alpha * scale, d);
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void append(png_structp png, png_bytep data, std::size_t size) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
// A string has nothing to flush, but a null function would make libpng use its own, which takes
// the pointer for a FILE.
void no_flush(png_structp) {}

bool write(std::string& out, const Picture& p, const Form& form, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in the calls below jumps back here with a nonzero value.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, append, no_flush);
    // A fixture may hold an index past its palette, as a careless writer's.
    png_set_check_for_invalid_index(png, 0);
    png_set_IHDR(png, info, p.width, p.height, form.depth, form.color_type,
                 form.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color plte[256];
    for (std::size_t i = 0; i < p.palette.size(); ++i) plte[i] = {p.palette[i].r, p.palette[i].g, p.palette[i].b};
    std::vector<png_byte> alpha(p.alpha.begin(), p.alpha.end());
    if (form.color_type == PNG_COLOR_TYPE_PALETTE) {
        // Colour 0's entry, transparent, in a colour that is none of the four.
        if (form.transparent_zero) {
            plte[0] = {0x12, 0x34, 0x56};
            // A single alpha value is enough, since palette entries without one are opaque.
            if (alpha.empty()) alpha.push_back(0);
            alpha[0] = 0;
        }
        png_set_PLTE(png, info, plte, int(p.palette.size()));
        if (!alpha.empty()) png_set_tRNS(png, info, alpha.data(), int(alpha.size()), nullptr);
    }
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = const_cast<char*>("tilesheet");
    text.text = const_cast<char*>(p.text.c_str());
    text.text_length = p.text.size();
    // Set before png_write_info, the text goes ahead of the pixels; set after the image,
    // png_write_end writes it behind them.
    if (!p.text.empty() && !form.text_last) png_set_text(png, info, &text, 1);
    png_write_info(png, info);
    png_write_image(png, rows);
    if (!p.text.empty() && form.text_last) png_set_text(png, info, &text, 1);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string encode(const Picture& p, const Form& form) {
    std::vector<std::vector<unsigned char>> rows = rows_of(p, form);
    std::vector<png_bytep> pointers;
    // The pointers lead into `rows`, which must stay unchanged until libpng is done.
    for (auto& r : rows) pointers.push_back(r.data());
    std::string bytes;
    if (!write(bytes, p, form, pointers.data())) return {};
    return bytes;
}

bool save(const std::string& path, const Picture& p, const Form& form) {
    const std::string bytes = encode(p, form);
    if (bytes.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so the file is closed even after a short write; it also reports failures
    // of buffered data.
    return std::fclose(file) == 0 && ok;
}

bool save_indexed(const std::string& path, const Picture& p, int depth) {
    return save(path, p, {"indexed", PNG_COLOR_TYPE_PALETTE, depth});
}

namespace {

bool read(std::FILE* file, Picture& p, std::vector<unsigned char>& data) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // Jumps to the setjmp above, so a picture of another kind ends like a damaged one.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) png_error(png, "not indexed");
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_tRNS(png, info, &alpha, &alphas, nullptr)) p.alpha.assign(alpha, alpha + alphas);
    png_textp text = nullptr;
    // Asked before the pixels are read, so a text chunk behind them is not seen. Of several with
    // the keyword, the last one counts.
    const int texts = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < texts; ++i)
        if (std::string(text[i].key) == "tilesheet") p.text = text[i].text;
    // Spreads small depths to one byte a pixel without changing the numbers, which is why `data`
    // needs just width times height bytes.
    png_set_packing(png);
    png_read_update_info(png, info);
    p.width = png_get_image_width(png, info);
    p.height = png_get_image_height(png, info);
    png_colorp plte = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &plte, &count);
    for (int i = 0; i < count; ++i) p.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
    data.resize(std::size_t(p.width) * p.height);
    for (std::uint32_t y = 0; y < p.height; ++y) png_read_row(png, &data[std::size_t(y) * p.width], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

Picture load(const std::string& path) {
    Picture p;
    std::vector<unsigned char> data;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    const bool ok = read(file, p, data);
    std::fclose(file);
    // `p` may be half filled by now, so a fresh empty Picture is returned instead.
    if (!ok) return {};
    p.pixels.assign(data.begin(), data.end());
    return p;
}

}  // namespace pictures
