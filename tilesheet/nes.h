#pragma once

// The console's side of a tile sheet: the tile format, the 64 colours, and
// the nametable's attribute bits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tilesheet {

inline constexpr std::size_t tile_size = 16;  // bytes 0-7 the low bit plane, 8-15 the high one
inline constexpr unsigned tile_pixels = 8;

struct Rgb {
    std::uint8_t r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
using Palette = std::array<Rgb, 64>;

// The 2C02G palette that the pally tool generated for the nesdev wiki's page
// on the PPU's palettes (its 2C02G_wiki.pal).
extern const Palette builtin_palette;

// A .pal file as emulators write it: 64 RGB triples (192 bytes), or eight
// blocks of them for the emphasis bits (1536 bytes), of which the first,
// without emphasis, is taken.
std::optional<Palette> palette_file(std::span<const unsigned char> bytes);

// The 2-bit pixel x (0 the leftmost) of row r of a tile.
inline unsigned tile_pixel(const unsigned char* tile, unsigned r, unsigned x) {
    const unsigned bit = 7 - x;
    return (tile[r] >> bit & 1u) | (tile[r + 8] >> bit & 1u) << 1;
}

// Where tile `t` of a sheet `width` cells across stands, in tile units:
// in rows, or with `tall` in pairs, each pair's first tile over its second,
// as 8x16 sprites use them.
struct Cell {
    std::uint64_t x, y;
};
inline Cell cell_of(std::uint64_t t, std::uint64_t width, bool tall) {
    if (!tall) return {t % width, t / width};
    const std::uint64_t pair = t / 2;
    return {pair % width, pair / width * 2 + (t & 1)};
}
inline std::uint64_t tile_at(Cell c, std::uint64_t width, bool tall) {
    if (!tall) return c.y * width + c.x;
    return (c.y / 2 * width + c.x) * 2 + (c.y & 1);
}
// The sheet's height in tiles for `tiles` tiles.
inline std::uint64_t sheet_rows(std::uint64_t tiles, std::uint64_t width, bool tall) {
    if (!tall) return (tiles + width - 1) / width;
    return (tiles + 2 * width - 1) / (2 * width) * 2;
}

// The nametable: 960 tile numbers, 32 a row, then 64 attribute bytes.
inline constexpr std::size_t nametable_size = 1024;
inline constexpr unsigned screen_columns = 32, screen_rows = 30;
inline constexpr std::size_t attributes_at = 960;
// The background palette (0-3) of tile (x, y).
inline unsigned attribute_palette(const unsigned char* nametable, unsigned x, unsigned y) {
    const unsigned char a = nametable[attributes_at + 8 * (y / 4) + x / 4];
    return a >> (((y & 2) << 1) | (x & 2)) & 3u;
}
inline constexpr std::size_t palette_ram_size = 32;

}  // namespace tilesheet
