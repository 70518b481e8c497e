// screen: the picture the PPU shows of a nametable, its attributes and the
// background palettes, as an indexed PNG whose pixels are the colours'
// NES numbers and whose palette is the 64 colours.

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "common/failure.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/replacefile.h"
#include "common/samefile.h"
#include "tilesheet/png.h"
#include "tilesheet/steps.h"

namespace tilesheet {

namespace {

constexpr std::size_t table_size = 4096;  // one pattern table: 256 tiles

}  // namespace

int draw_screen(const Call& call, Console c) {
    Palette palette;
    if (int failed = load_palette(call, c, palette)) return failed;
    for (const char* input : {call.nametable, call.tiles, call.palette_ram, call.palette}) {
        if (input && kit::same_file(input, call.picture)) {
            std::fprintf(c.err, "tilesheet: %s is one of the inputs: refusing to write over it\n", call.picture);
            return kit::exit_code(Exit::open_failed);
        }
    }

    // A nametable of the file's first KiB, or of the second that --nametable
    // picks: a dump of the console's two, or an FDS file of all four, goes
    // in as it is.
    std::vector<unsigned char> nametable(2 * nametable_size);
    const unsigned number = call.nametable_number.value_or(0);
    bool more = false;  // the file holds a second nametable
    {
        std::FILE* file = kit::open_file(call.nametable, "rb");
        if (!file) return failed_open(c, call.nametable);
        errno = 0;
        const std::size_t got = std::fread(nametable.data(), 1, nametable.size(), file);
        const bool read_error = std::ferror(file) != 0;
        const int cause = kit::failure_cause();
        if (std::fclose(file) != 0 || read_error) {
            if (read_error) errno = cause;
            return failed_read(c, call.nametable);
        }
        if (got < nametable_size)
            return refuse(c, Exit::bad_input, call.nametable,
                          "%zu bytes is less than a nametable's 1 KiB (960 tile numbers and 64 attribute bytes)", got);
        if (number == 1 && got < 2 * nametable_size)
            return refuse(c, Exit::bad_input, call.nametable,
                          "--nametable 1 needs 2 KiB of nametables, and these are %zu bytes", got);
        more = got == 2 * nametable_size;
        if (number == 1) std::copy(nametable.begin() + nametable_size, nametable.end(), nametable.begin());
        nametable.resize(nametable_size);
    }

    // The pattern table: 4 KiB, or the half --table picks of 8 KiB.
    std::vector<unsigned char> patterns(table_size);
    {
        const kit::OwnedFile owned(kit::open_file(call.tiles, "rb"));
        std::FILE* const file = owned.get();
        if (!file) return failed_open(c, call.tiles);
        std::uint64_t size = 0, offset = 0, length = 0;
        errno = 0;
        if (!file_size(file, size)) return failed_read(c, call.tiles);
        if (call.ines) {
            Range range;
            if (int failed = find_range(call, c, file, size, range)) return failed;
            offset = range.offset;
            // A larger CHR ROM is banked: its first 8 KiB are drawn from.
            length = range.tiles * tile_size < 2 * table_size ? range.tiles * tile_size : 2 * table_size;
            if (length < 2 * table_size)
                return refuse(c, Exit::bad_input, call.tiles,
                              "its CHR ROM is %llu bytes, less than the 8 KiB of two pattern tables",
                              static_cast<unsigned long long>(length));
        } else {
            length = size;
            if (size != table_size && size != 2 * table_size)
                return refuse(c, Exit::bad_input, call.tiles,
                              "%llu bytes are no pattern table: a screen draws from 4 KiB of tiles, or 8 KiB with "
                              "--table",
                              static_cast<unsigned long long>(size));
        }
        if (call.table == 1 && length < 2 * table_size)
            return refuse(c, Exit::bad_input, call.tiles, "--table 1 needs 8 KiB of tiles, and these are 4 KiB");
        errno = 0;
        if (!seek_to(file, offset + call.table * table_size) ||
            std::fread(patterns.data(), 1, patterns.size(), file) != patterns.size()) {
            if (!std::ferror(file)) errno = EIO;
            return failed_read(c, call.tiles);
        }
    }

    // The background palettes: the backdrop at $3F00, then three colours
    // for each of the four; greys without palette RAM.
    std::array<unsigned char, 16> colours{};
    if (call.palette_ram) {
        std::string bytes;
        std::uint64_t size = 0;
        if (int failed = read_small_file(c, call.palette_ram, palette_ram_size, bytes, size)) return failed;
        if (size != palette_ram_size)
            return refuse(c, Exit::bad_input, call.palette_ram, "palette RAM is 32 bytes ($3F00-$3F1F), not %llu",
                          static_cast<unsigned long long>(size));
        for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<unsigned char>(bytes[i] & 0x3F);
    } else {
        for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<unsigned char>(call.colors[i % 4]);
    }

    kit::ReplaceFile output;
    std::FILE* out = output.open(call.picture);
    if (!out) return failed_write(c, call.picture);
    PngWriter png;
    auto png_failed = [&] { return failed_png_write(c, call.picture, png.failure()); };
    constexpr unsigned width = screen_columns * tile_pixels, height = screen_rows * tile_pixels;
    if (!png.begin(out, width, height, 8, palette)) return png_failed();
    std::array<unsigned char, width> row;
    for (unsigned y = 0; y < height; ++y) {
        const unsigned ty = y / 8, r = y % 8;
        for (unsigned tx = 0; tx < screen_columns; ++tx) {
            const unsigned char* tile = &patterns[nametable[ty * screen_columns + tx] * tile_size];
            const unsigned p = attribute_palette(nametable.data(), tx, ty);
            for (unsigned x = 0; x < 8; ++x) {
                // Colour 0 of every palette is the backdrop, as the PPU shows it.
                const unsigned v = tile_pixel(tile, r, x);
                row[tx * 8 + x] = colours[v == 0 ? 0 : 4 * p + v];
            }
        }
        if (!png.write_row(row.data())) return png_failed();
    }
    if (!png.finish()) return png_failed();
    if (!output.commit()) return failed_write(c, call.picture);
    if (more && !call.nametable_number)
        std::fprintf(c.out,
                     "%s holds more than one nametable, and only the first is drawn: --nametable 1 draws the second\n",
                     call.nametable);
    std::fprintf(c.out, "Drew the screen of %s into %s, 256 x 240 pixels\n", call.nametable, call.picture);
    return kit::exit_code(Exit::finished);
}

}  // namespace tilesheet
