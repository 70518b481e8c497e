#pragma once

// PNG through libpng, over open streams. libpng reports an error by a
// longjmp: each call below holds its own setjmp around a few libpng calls,
// with no C++ object alive in between, and turns the jump into `false`
// with the reason kept as text.

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "tilesheet/nes.h"

struct png_struct_def;
struct png_info_def;

namespace tilesheet {

// Why a call failed: libpng's message, or for the stream's own failure
// (`io` set) the errno of the failed read or write.
struct PngFailure {
    char text[256] = {};
    bool io = false;
    int cause = 0;
};

// What libpng's callbacks reach: the stream, and where a failure is kept.
struct PngStream {
    std::FILE* file = nullptr;
    PngFailure failure;
};

class PngWriter {
public:
    PngWriter() = default;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter();
    // An indexed picture of `depth` bits a pixel, with these colours, and
    // a text chunk (tEXt) of `text` under `keyword` when they are given.
    bool begin(std::FILE* file, std::uint32_t width, std::uint32_t height, int depth, std::span<const Rgb> colours,
               const char* keyword = nullptr, const char* text = nullptr);
    // One row, packed as PNG packs it (leftmost pixel in the high bits).
    bool write_row(const unsigned char* row);
    bool finish();
    const PngFailure& failure() const { return stream_.failure; }

private:
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    PngStream stream_;
};

// How the rows of a picture are read: by palette index, one byte a pixel,
// or as RGBA, 8 or 16 bits a channel (16 big-endian), whatever the form
// saved (grey and RGB get an alpha channel, transparency becomes alpha).
enum class PixelForm { index, rgba8, rgba16 };

struct PngHeader {
    std::uint32_t width = 0, height = 0;
    bool interlaced = false;
    PixelForm form = PixelForm::index;
    // An indexed picture's palette, and each entry's alpha (255 where its
    // transparency chunk gives none).
    unsigned palette_size = 0;
    std::array<Rgb, 256> palette{};
    std::array<std::uint8_t, 256> alpha{};
};

class PngReader {
public:
    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader();
    // Reads up to the picture's rows: its size and the form its rows will
    // be read in, before libpng takes memory for them.
    bool begin(std::FILE* file, PngHeader& header);
    // Sets the rows to be read in that form.
    bool start();
    // The bytes of a row in the header's form.
    std::size_t row_size() const { return row_size_; }
    // The next row of the pass (of 7 for an interlaced picture, else of 1);
    // only the pixels of this pass are written into `row`.
    bool read_row(unsigned char* row);
    // The rest, up to and with the end chunk.
    bool finish();
    // The text of every text chunk (tEXt, zTXt or iTXt) under `keyword` read
    // so far: those before the pixels after begin(), all after finish().
    std::vector<std::string> texts(const char* keyword) const;
    const PngFailure& failure() const { return stream_.failure; }

private:
    png_struct_def* png_ = nullptr;
    png_info_def* info_ = nullptr;
    std::size_t row_size_ = 0;
    bool interlaced_ = false;
    PngStream stream_;
};

// Adam7: the rows and columns of each of the seven passes.
struct Pass {
    unsigned row_start, row_step, column_start, column_step;
};
inline constexpr Pass adam7[7] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                  {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
inline constexpr Pass whole_rows = {0, 1, 0, 1};

}  // namespace tilesheet
