// import: the picture read whole and checked pixel by pixel into the
// range's tiles, then the file written again with the range replaced and
// every other byte as it was.

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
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

// The most tiles one picture may hold.
constexpr std::uint64_t tile_limit = (std::uint64_t(16) << 20) / tile_size;

// What an entry of an indexed picture's palette stands for: a colour number
// 0 to 3, or why a pixel of it is refused.
enum Entry : int { not_of_the_four = -1, more_than_one = -2, translucent = -3, past_the_palette = -4 };

// A text as a message may show it: printable, and not too long.
std::string shown(const std::string& text) {
    // Works on bytes: a character of several bytes becomes as many question marks, and the limit
    // of 60 counts bytes too.
    std::string s;
    for (char ch : text.substr(0, 60)) s.push_back(ch >= ' ' && ch <= '~' ? ch : '?');
    return text.size() > 60 ? s + "..." : s;
}

// The picture's pixels into tiles, checked as they come.
class Reader {
public:
    // Keeps references to `call` and `palette`, so both must outlive the reader.
    Reader(const Call& call, Console c, const Palette& palette) : call_(call), c_(c), palette_(palette) {}
    // The picture into `tiles`: the range's count of them, or every cell
    // (`every_cell`) for a new file.
    int read(std::FILE* file, bool every_cell, std::uint64_t range_tiles, std::vector<unsigned char>& tiles);

private:
    int failed(const PngReader& png);
    // The layout of the picture's text chunks, none when it has none; the
    // chunks must agree and be as export writes them.
    int stored_layout(const PngReader& png, std::optional<Layout>& stored);
    // The layout to read by: the stored one, which options given must
    // match, else the options'.
    int choose_layout(const std::optional<Layout>& stored);
    void take_colours(const PngHeader& h);
    // The colour number of pixel (x, y), or -1 once refused.
    int pixel(const unsigned char* row, PixelForm form, std::uint32_t x, std::uint32_t y, std::uint64_t tile);
    int refuse_entry(unsigned index, std::uint32_t x, std::uint32_t y, unsigned long long tile);
    int not_of_the_four_colours(const char* colour, std::uint32_t x, std::uint32_t y, unsigned long long tile);
    const char* path() const { return call_.picture; }

    const Call& call_;
    Console c_;
    const Palette& palette_;
    // What the picture is read by: its width in tiles when it must have
    // one, and the layout's order and colours.
    std::optional<unsigned> width_;
    // Without a stored layout only its order and colours are set. The width to check against is
    // `width_`, which can be empty, so the width in here is not used for reading.
    Layout layout_;
    // The RGB value of each colour number, looked up through the layout's colours.
    std::array<Rgb, 4> colours_{};
    // Set for every colour number that shares its RGB value with another. An RGB pixel of that
    // value cannot be given a number.
    std::array<bool, 4> twice_{};
    PngHeader header_;
    // By palette index: a colour number from 0 to 3, or a negative Entry with the reason to refuse
    // it.
    std::array<int, 256> entries_{};
    // The exit code of a refusal inside pixel(), which itself returns only -1; read() passes this
    // on.
    int refused_ = 0;
};

// Separates a failed read from a bad picture. failed_read() takes no cause, so the one the PNG
// reader kept goes back into errno first.
int Reader::failed(const PngReader& png) {
    const PngFailure& f = png.failure();
    if (f.io) {
        errno = f.cause;
        return failed_read(c_, path());
    }
    return refuse(c_, Exit::bad_picture, path(), "not a PNG picture, or a damaged one: %s", f.text);
}

// Gives zero when there is nothing to refuse, also when no chunk is found, which leaves `stored`
// empty. read() calls it before the pixels and again after them, when later chunks are known too.
int Reader::stored_layout(const PngReader& png, std::optional<Layout>& stored) {
    const std::vector<std::string> texts = png.texts(layout_keyword);
    stored.reset();
    for (const std::string& text : texts) {
        if (text != texts[0])
            return refuse(c_, Exit::bad_picture, path(), "its tilesheet text chunks differ: \"%s\" and \"%s\"",
                          shown(texts[0]).c_str(), shown(text).c_str());
    }
    if (texts.empty()) return kit::exit_code(Exit::finished);
    // One chunk is enough to read, as the loop above has shown that all are the same.
    stored = read_layout(texts[0]);
    if (!stored)
        return refuse(c_, Exit::bad_picture, path(),
                      "its tilesheet text chunk holds \"%s\", not a layout as export writes it (--width TILES "
                      "[--tall] --colors C0,C1,C2,C3)",
                      shown(texts[0]).c_str());
    return kit::exit_code(Exit::finished);
}

// A stored layout wins, and options are only compared with it. Must run before take_colours(),
// which looks the colours up through `layout_`.
int Reader::choose_layout(const std::optional<Layout>& stored) {
    if (!stored) {
        width_ = call_.width;
        layout_.tall = call_.tall;
        layout_.colors = call_.colors;
        return kit::exit_code(Exit::finished);
    }
    if (call_.width && *call_.width != stored->width)
        return refuse(c_, Exit::bad_picture, path(),
                      "exported with --width %u, as its text chunk says, not the %u of --width", stored->width,
                      *call_.width);
    // The option is a plain flag, so leaving it out cannot be told from asking for the other
    // order. Only --tall against a picture exported without it is a conflict.
    if (call_.tall && !stored->tall)
        return refuse(c_, Exit::bad_picture, path(),
                      "exported without --tall, as its text chunk says: --tall would read it in the other layout");
    // `call_.colors` has a value even when the option was left out, so `colors_given` has to be
    // asked first.
    if (call_.colors_given && call_.colors != stored->colors)
        return refuse(c_, Exit::bad_picture, path(),
                      "exported with --colors %s, as its text chunk says, not the %s of --colors",
                      colour_text(stored->colors).c_str(), colour_text(call_.colors).c_str());
    layout_ = *stored;
    width_ = stored->width;
    return kit::exit_code(Exit::finished);
}

// Prepares the tables pixel() looks colours up in, once for the picture. A palette entry that
// cannot be used is only marked here and is refused when a pixel has it, so unused entries do no
// harm.
void Reader::take_colours(const PngHeader& h) {
    for (std::size_t i = 0; i < 4; ++i) colours_[i] = palette_[layout_.colors[i]];
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            if (i != j && colours_[i] == colours_[j]) twice_[i] = true;
    // An indexed picture is read by the colours of its entries, as an RGB
    // one is: an editor may order them as it likes. An entry that is its
    // own colour number keeps it, so that two colours alike stay apart.
    header_ = h;
    entries_.fill(past_the_palette);
    for (unsigned e = 0; e < h.palette_size && e < 256; ++e) {
        int& entry = entries_[e];
        // Tested before the colour, so a fully transparent entry reads as 0 whatever its RGB
        // value.
        if (h.alpha[e] == 0) {
            entry = 0;
        } else if (h.alpha[e] != 255) {
            entry = translucent;
        } else if (e < 4 && colours_[e] == h.palette[e]) {
            entry = static_cast<int>(e);
        } else {
            entry = not_of_the_four;
            // The first match sets the number and a second turns it into more_than_one, where
            // further matches leave it.
            for (unsigned i = 0; i < 4; ++i)
                if (colours_[i] == h.palette[e]) entry = entry == not_of_the_four ? static_cast<int>(i) : more_than_one;
        }
    }
}

// Stores the exit code and returns -1, so that pixel() and refuse_entry() can return its result as
// their own.
int Reader::not_of_the_four_colours(const char* colour, std::uint32_t x, std::uint32_t y, unsigned long long tile) {
    const std::array<Rgb, 4>& c = colours_;
    refused_ = refuse(c_, Exit::bad_picture, path(),
                      "x %u, y %u (tile %llu): colour %s is not one of the four (%02X%02X%02X, %02X%02X%02X, "
                      "%02X%02X%02X, %02X%02X%02X)",
                      x, y, tile, colour, c[0].r, c[0].g, c[0].b, c[1].r, c[1].g, c[1].b, c[2].r, c[2].g, c[2].b,
                      c[3].r, c[3].g, c[3].b);
    return -1;
}

// Called for indexes whose entry is negative. It turns the reason noted by take_colours() into a
// message with the pixel's place.
int Reader::refuse_entry(unsigned index, std::uint32_t x, std::uint32_t y, unsigned long long tile) {
    const Rgb& p = header_.palette[index];
    // Six digits and the closing zero fit.
    char colour[8];
    std::snprintf(colour, sizeof colour, "%02X%02X%02X", p.r, p.g, p.b);
    switch (static_cast<Entry>(entries_[index])) {
    case not_of_the_four: return not_of_the_four_colours(colour, x, y, tile);
    case more_than_one:
        refused_ = refuse(c_, Exit::bad_picture, path(),
                          "x %u, y %u (tile %llu): colour %s is more than one of the four, and its index %u is none "
                          "of theirs",
                          x, y, tile, colour, index);
        return -1;
    case translucent:
        refused_ = refuse(c_, Exit::bad_picture, path(),
                          "x %u, y %u (tile %llu): alpha %u is neither opaque nor fully transparent", x, y, tile,
                          header_.alpha[index]);
        return -1;
    case past_the_palette:
        refused_ = refuse(c_, Exit::bad_picture, path(),
                          "x %u, y %u (tile %llu): index %u is past the %u colours of the picture's palette", x, y,
                          tile, index, header_.palette_size);
        return -1;
    }
    return -1;
}

// `row` is indexed by the picture's own x in every form, so in an interlaced pass too each pixel
// must lie at its final column. `y` and `tile` serve only the messages.
int Reader::pixel(const unsigned char* row, PixelForm form, std::uint32_t x, std::uint32_t y, std::uint64_t tile) {
    const auto t = static_cast<unsigned long long>(tile);
    switch (form) {
    case PixelForm::index:
        // One byte an index in the row; 0 and above is a colour number, and only negative values
        // go on to the refusal.
        if (entries_[row[x]] >= 0) return entries_[row[x]];
        return refuse_entry(row[x], x, y, t);
    case PixelForm::rgba8: {
        const unsigned char* p = row + 4 * std::size_t(x);
        // Transparent pixels are colour 0, as with palette entries, and their RGB value is not
        // looked at.
        if (p[3] == 0) return 0;
        if (p[3] == 255) {
            for (unsigned i = 0; i < 4; ++i) {
                if (colours_[i] != Rgb{p[0], p[1], p[2]}) continue;
                // A colour shared by two numbers is refused at its first match, since nothing in
                // an RGB pixel says which is meant.
                if (!twice_[i]) return static_cast<int>(i);
                refused_ = refuse(c_, Exit::bad_picture, path(),
                                  "x %u, y %u (tile %llu): colour %02X%02X%02X is more than one of the four: "
                                  "only an indexed picture can tell them apart",
                                  x, y, t, p[0], p[1], p[2]);
                return -1;
            }
            char colour[8];
            std::snprintf(colour, sizeof colour, "%02X%02X%02X", p[0], p[1], p[2]);
            return not_of_the_four_colours(colour, x, y, t);
        }
        refused_ = refuse(c_, Exit::bad_picture, path(),
                          "x %u, y %u (tile %llu): alpha %u is neither opaque nor fully transparent", x, y, t, p[3]);
        return -1;
    }
    case PixelForm::rgba16: {
        const unsigned char* p = row + 8 * std::size_t(x);
        // PNG stores 16-bit samples high byte first.
        auto channel = [p](unsigned i) { return static_cast<unsigned>(p[2 * i] << 8 | p[2 * i + 1]); };
        const unsigned r = channel(0), g = channel(1), b = channel(2), a = channel(3);
        if (a == 0) return 0;
        if (a == 0xFFFF) {
            // A 16-bit channel holds an 8-bit value v exactly as v * 257.
            for (unsigned i = 0; i < 4; ++i) {
                // AB * 257 is ABAB, so only samples with two equal bytes can match. ABAC is
                // refused and not rounded to the nearest colour.
                if (r != colours_[i].r * 257u || g != colours_[i].g * 257u || b != colours_[i].b * 257u) continue;
                if (!twice_[i]) return static_cast<int>(i);
                refused_ = refuse(c_, Exit::bad_picture, path(),
                                  "x %u, y %u (tile %llu): colour %04X%04X%04X is more than one of the four: "
                                  "only an indexed picture can tell them apart",
                                  x, y, t, r, g, b);
                return -1;
            }
            refused_ = refuse(c_, Exit::bad_picture, path(),
                              "x %u, y %u (tile %llu): colour %04X%04X%04X is not one of the four", x, y, t, r, g, b);
            return -1;
        }
        refused_ = refuse(c_, Exit::bad_picture, path(),
                          "x %u, y %u (tile %llu): alpha %04X is neither opaque nor fully transparent", x, y, t, a);
        return -1;
    }
    }
    return -1;
}

// The layout, the picture's size and the tile count are settled before memory is taken for the
// tiles and the first row is read. `tiles` is complete only when this gives zero: a refusal among
// the pixels leaves it part filled.
int Reader::read(std::FILE* file, bool every_cell, std::uint64_t range_tiles, std::vector<unsigned char>& tiles) {
    PngReader png;
    PngHeader h;
    if (!png.begin(file, h)) return failed(png);
    std::optional<Layout> stored;
    if (int refused = stored_layout(png, stored)) return refused;
    if (int refused = choose_layout(stored)) return refused;
    take_colours(h);
    const bool tall = layout_.tall;
    const unsigned cell_height = tall ? 16 : 8;
    // Tall pictures need whole pairs, so a height of 24 passes as three rows of tiles but is
    // refused with --tall.
    if (h.width % 8 != 0 || h.height % cell_height != 0)
        return refuse(c_, Exit::bad_picture, path(),
                      tall ? "%u x %u pixels is not a whole number of 8 x 16 tile pairs (--tall)"
                           : "%u x %u pixels is not a whole number of 8 x 8 tiles",
                      h.width, h.height);
    // `down` counts rows of 8 pixels in either layout, the unit sheet_rows() is compared in below.
    const std::uint64_t across = h.width / 8, down = h.height / 8;
    // Without a stored layout or --width, `width_` is empty and the picture's own width is taken.
    if (width_ && *width_ != across)
        return refuse(c_, Exit::bad_picture, path(),
                      stored ? "the picture is %llu tiles across, not the %u it was exported with, as its text chunk "
                               "says"
                             : "the picture is %llu tiles across, not the %u of --width",
                      static_cast<unsigned long long>(across), *width_);
    // Cannot overflow: both factors come from 32-bit sizes divided by 8.
    const std::uint64_t cells = across * down;
    if (cells > tile_limit)
        return refuse(c_, Exit::bad_picture, path(),
                      "%llu tiles (%u x %u pixels) are more than the 16 MiB of tiles import takes",
                      static_cast<unsigned long long>(cells), h.width, h.height);
    const std::uint64_t count = every_cell ? cells : range_tiles;
    // Compares rows and not tiles, as the last row may be part empty. A range of 20 tiles at 16
    // across, not tall, needs 2 rows; the 12 cells left over are checked in the pixel loop.
    if (!every_cell && sheet_rows(count, across, tall) != down)
        return refuse(c_, Exit::bad_picture, path(),
                      "the picture has %llu rows of %llu tiles, but the range's %llu tiles take %llu rows of "
                      "%llu",
                      static_cast<unsigned long long>(down), static_cast<unsigned long long>(across),
                      static_cast<unsigned long long>(count),
                      static_cast<unsigned long long>(sheet_rows(count, across, tall)),
                      static_cast<unsigned long long>(across));
    if (!png.start()) return failed(png);
    // Zeroed because the loop only sets bits and never clears them.
    tiles.assign(static_cast<std::size_t>(count * tile_size), 0);
    std::vector<unsigned char> row(png.row_size());

    // A picture without interlacing goes through the same loop as a single pass.
    const Pass* passes = h.interlaced ? adam7 : &whole_rows;
    const int pass_count = h.interlaced ? 7 : 1;
    for (int p = 0; p < pass_count; ++p) {
        const Pass& pass = passes[p];
        for (std::uint32_t y = 0; y < h.height; ++y) {
            // A row is read for every y in every pass, before the test that may skip it, to keep
            // the reader's position in step with `y`.
            if (!png.read_row(row.data())) return failed(png);
            if (y % pass.row_step != pass.row_start) continue;
            // Takes only the columns that belong to this pass. In Adam7 the first pass has every
            // eighth pixel of every eighth row, and the later passes fill in the rest.
            for (std::uint32_t x = pass.column_start; x < h.width; x += pass.column_step) {
                const std::uint64_t t = tile_at({x / 8, y / 8}, across, tall);
                // Runs before the range test, so a cell past the range must also hold usable
                // colours.
                const int v = pixel(row.data(), h.form, x, y, t);
                if (v < 0) return refused_;
                // Must come before `tiles` is indexed, as it has room for `count` tiles only.
                // Cells past them may hold nothing but colour 0, which is how export fills them;
                // anything else would be lost without a word.
                if (t >= count) {
                    if (v == 0) continue;
                    return refuse(c_, Exit::bad_picture, path(),
                                  "x %u, y %u: a cell after the range's %llu tiles holds colour %d", x, y,
                                  static_cast<unsigned long long>(count), v);
                }
                unsigned char* tile = &tiles[static_cast<std::size_t>(t * tile_size)];
                // The leftmost pixel is the highest bit. At x 10, y 3 the bit is 7 - 2 = 5, so
                // colour 2 leaves tile[3] as it is and sets 20 in tile[11].
                const unsigned r = y % 8, bit = 7 - x % 8;
                tile[r] = static_cast<unsigned char>(tile[r] | (v & 1) << bit);
                tile[r + 8] = static_cast<unsigned char>(tile[r + 8] | (v >> 1) << bit);
            }
        }
    }
    if (!png.finish()) return failed(png);
    // A text chunk after the pixels came too late to read them by: it must
    // say what they were read by.
    std::optional<Layout> all;
    if (int refused = stored_layout(png, all)) return refused;
    // Takes the width from the picture, as `width_` may be empty; the order and colours are those
    // the pixels were read with.
    const Layout used{static_cast<unsigned>(across), tall, layout_.colors};
    if (all && *all != used)
        return refuse(c_, Exit::bad_picture, path(),
                      "its text chunk after the pixels says it was exported with %s, and it was read with %s",
                      layout_text(*all).c_str(), layout_text(used).c_str());
    return kit::exit_code(Exit::finished);
}

// `size` bytes of `in` from `offset` on; false with errno when they cannot
// be read, the file ending early too.
bool read_bytes(std::FILE* in, std::uint64_t offset, std::uint64_t size, std::string& bytes) {
    // A size of 0 is fine: nothing is read and the counts agree, so a range at the very start or
    // end of the file needs no case of its own.
    bytes.resize(static_cast<std::size_t>(size));
    errno = 0;
    if (seek_to(in, offset) && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size()) return true;
    if (!std::ferror(in)) errno = EIO;  // cut since its size was taken
    return false;
}

}  // namespace

// Everything is read, checked and closed before the output is opened on the tiles' path, so a
// refused picture leaves the file alone. The new content is what lay before the range, the
// picture's tiles, and what lay after it.
int import_tiles(const Call& call, Console c) {
    Palette palette;
    if (int failed = load_palette(call, c, palette)) return failed;
    if (kit::same_file(call.tiles, call.picture)) {
        std::fprintf(c.err, "tilesheet: %s is the picture: refusing to write over it\n", call.tiles);
        return kit::exit_code(Exit::open_failed);
    }
    // Without a range, the tiles make up the whole file, which may be new.
    const bool range_given = call.ines || call.offset || call.length;
    kit::OwnedFile tiles_file(kit::open_file(call.tiles, "rb"));
    // Only a file that does not exist may be made new, and only without a range. errno must still
    // be the one from open_file(), so no call may come between the two.
    if (!tiles_file.get() && (range_given || errno != ENOENT)) return failed_open(c, call.tiles);
    std::uint64_t size = 0;
    Range range;
    // What lies before the range and after it, kept as it was: read now,
    // as the output may be written where the file is (a device, or a
    // directory where no file can be made beside it).
    std::string before, after;
    // Kept in a variable because the file is closed before the answer is needed again for
    // reader.read().
    const bool existing = tiles_file.get() != nullptr;
    if (existing) {
        errno = 0;
        if (!file_size(tiles_file.get(), size)) return failed_read(c, call.tiles);
        if (int failed = find_range(call, c, tiles_file.get(), size, range)) return failed;
        // Relies on find_range() to give a range inside the file: with `end` past `size`, the
        // subtraction below would wrap.
        const std::uint64_t end = range.offset + range.tiles * tile_size;
        if (!read_bytes(tiles_file.get(), 0, range.offset, before) ||
            !read_bytes(tiles_file.get(), end, size - end, after))
            return failed_read(c, call.tiles);
        if (!tiles_file.close()) return failed_read(c, call.tiles);
    }

    kit::OwnedFile picture(kit::open_file(call.picture, "rb"));
    if (!picture.get()) return failed_open(c, call.picture);
    std::vector<unsigned char> tiles;
    Reader reader(call, c, palette);
    // For a new file every cell of the picture becomes a tile. Otherwise the range's count
    // decides, so the result is as long as the bytes it replaces.
    if (int failed = reader.read(picture.get(), !existing, range.tiles, tiles)) return failed;
    if (!picture.close()) return failed_read(c, call.picture);

    kit::ReplaceFile output;
    std::FILE* out = output.open(call.tiles);
    if (!out) return failed_write(c, call.tiles);
    errno = 0;
    // The || runs the writes from left to right and stops at the first that fails, so the three
    // parts go out in file order.
    if (std::fwrite(before.data(), 1, before.size(), out) != before.size() ||
        std::fwrite(tiles.data(), 1, tiles.size(), out) != tiles.size() ||
        std::fwrite(after.data(), 1, after.size(), out) != after.size())
        return failed_write(c, call.tiles);
    if (!output.commit()) return failed_write(c, call.tiles);
    // Counted from what was written, as the range gives no count for a new file.
    const std::size_t count = tiles.size() / tile_size;
    std::fprintf(c.out, "Imported %zu tile%s into %s at 0x%llX\n", count, count == 1 ? "" : "s", call.tiles,
                 static_cast<unsigned long long>(range.offset));
    return kit::exit_code(Exit::finished);
}

}  // namespace tilesheet
