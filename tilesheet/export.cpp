// export: the range's tiles as an indexed PNG of two bits a pixel, a band
// of tiles at a time, so that memory stays that of one band.

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include "common/failure.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "tilesheet/png.h"
#include "tilesheet/steps.h"

namespace tilesheet {

namespace {

// Bit k of a byte moved to bit 2k: a bit plane spread over 2-bit pixels.
constexpr std::array<std::uint16_t, 256> make_spread() {
    std::array<std::uint16_t, 256> spread{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned s = 0;
        // Leaves the odd bits clear for the other plane: 81 has bits 0 and 7 set, which move to 0
        // and 14 and give 4001.
        for (unsigned k = 0; k < 8; ++k) s |= (b >> k & 1u) << (2 * k);
        spread[b] = static_cast<std::uint16_t>(s);
    }
    return spread;
}
constexpr std::array<std::uint16_t, 256> spread = make_spread();

}  // namespace

// The call, the range and the picture's size are checked before the output is opened. Tiles then
// pass through one band buffer, and commit() comes only after the PNG is finished and the input
// closed.
int export_tiles(const Call& call, Console c) {
    Palette palette;
    if (int failed = load_palette(call, c, palette)) return failed;
    if (kit::same_file(call.tiles, call.picture)) {
        std::fprintf(c.err, "tilesheet: %s is the tiles' file: refusing to write over it\n", call.picture);
        return kit::exit_code(Exit::open_failed);
    }
    kit::OwnedFile input(kit::open_file(call.tiles, "rb"));
    std::FILE* const in = input.get();
    if (!in) return failed_open(c, call.tiles);

    std::uint64_t size = 0;
    errno = 0;
    if (!file_size(in, size)) return failed_read(c, call.tiles);
    Range range;
    if (int failed = find_range(call, c, in, size, range)) return failed;
    if (range.tiles == 0)
        return refuse(c, Exit::bad_input, call.tiles, "the range holds no tile: there is nothing to draw");

    const std::uint64_t width = call.width.value_or(16);
    const std::uint64_t rows = sheet_rows(range.tiles, width, call.tall);
    // PNG holds a width or height in 31 bits. The check stands before the casts to 32 bits below,
    // which would cut a larger height.
    if (rows * tile_pixels > 0x7FFFFFFF)
        return refuse(c, Exit::bad_input, call.tiles, "%llu tiles %llu across make a picture taller than PNG allows",
                      static_cast<unsigned long long>(range.tiles), static_cast<unsigned long long>(width));
    const auto pixel_width = static_cast<std::uint32_t>(width * tile_pixels);
    const auto pixel_height = static_cast<std::uint32_t>(rows * tile_pixels);

    // A band is one row of cells: `width` tiles, or `width` pairs.
    const std::size_t band_tiles = static_cast<std::size_t>(width) * (call.tall ? 2 : 1);
    std::vector<unsigned char> band(band_tiles * tile_size);
    // Eight pixels of two bits take two bytes for each tile across.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 2);
    if (!seek_to(in, range.offset)) return failed_read(c, call.tiles);

    kit::ReplaceFile output;
    std::FILE* out = output.open(call.picture);
    if (!out) return failed_write(c, call.picture);
    std::array<Rgb, 4> colours;
    // `call.colors` picks which palette entry draws each of the tiles' values 0 to 3; the pixels
    // themselves keep the tile's values.
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = palette[call.colors[i]];
    PngWriter png;
    // Captures by reference, so it reports the failure `png` holds at the time of the call.
    auto png_failed = [&] { return failed_png_write(c, call.picture, png.failure()); };
    // The layout goes into the picture, for import to read it by.
    const std::string layout = layout_text({static_cast<unsigned>(width), call.tall, call.colors});
    if (!png.begin(out, pixel_width, pixel_height, 2, colours, layout_keyword, layout.c_str())) return png_failed();

    std::uint64_t left = range.tiles;
    // `rows` counts rows of 8 pixels, so a band of tall pairs moves on by two.
    for (std::uint64_t band_row = 0; band_row < rows; band_row += call.tall ? 2 : 1) {
        // Only the last band can be short: 20 tiles at 16 across, not tall, read 16 and then 4,
        // and the other 12 cells are blanked.
        const std::size_t count = static_cast<std::size_t>(left < band_tiles ? left : band_tiles);
        errno = 0;
        // With the tile as the element size, fread() counts whole tiles, so a tile cut short shows
        // up as a lower count.
        if (std::fread(band.data(), tile_size, count, in) != count) {
            if (!std::ferror(in)) errno = EIO;  // the file was cut since its size was taken
            return failed_read(c, call.tiles);
        }
        left -= count;
        // Cells the tiles do not fill are colour 0.
        std::fill(band.begin() + static_cast<std::ptrdiff_t>(count * tile_size), band.end(), 0);
        for (unsigned y = 0; y < (call.tall ? 16u : 8u); ++y) {
            const unsigned r = y % 8;
            for (std::size_t x = 0; x < width; ++x) {
                // The two tiles of a pair lie one after the other in the file, the upper first.
                // Pixel row 11 of pair 3 is in tile 2 * 3 + 1 = 7, at its row 3.
                const std::size_t t = call.tall ? 2 * x + y / 8 : x;
                const unsigned char* tile = &band[t * tile_size];
                // Bytes 0 to 7 of a tile are the low plane and 8 to 15 the high one. With 80 in
                // both, the sum is 4000 | 8000 = C000: the leftmost pixel is 3.
                const unsigned pixels = unsigned{spread[tile[r]]} | unsigned{spread[tile[r + 8]]} << 1;
                // High byte first, as PNG puts the leftmost pixel in the highest bits.
                row[2 * x] = static_cast<unsigned char>(pixels >> 8);
                row[2 * x + 1] = static_cast<unsigned char>(pixels);
            }
            if (!png.write_row(row.data())) return png_failed();
        }
    }
    if (!png.finish()) return png_failed();
    // Closed and checked before the commit, so a failure here still stops the picture from being
    // put in place.
    if (!input.close()) return failed_read(c, call.tiles);
    if (!output.commit()) return failed_write(c, call.picture);
    std::fprintf(c.out, "Exported %llu tile%s to %s, %u x %u pixels\n", static_cast<unsigned long long>(range.tiles),
                 range.tiles == 1 ? "" : "s", call.picture, pixel_width, pixel_height);
    return kit::exit_code(Exit::finished);
}

}  // namespace tilesheet
