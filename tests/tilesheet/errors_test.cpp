// Every refusal: the message names the file, the place and the reason, the
// exit code says which kind, and no file is changed or left behind.

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/tilesheet/pictures.h"
#include "tests/tilesheet/tilesheet_rows.h"

namespace fs = std::filesystem;

namespace {

using kit::test::File;
using rows::read;
using rows::write;

// The 32 tiles of 16 bytes make 512 bytes, 0x200, and that size is written into many expected
// messages below. Changing the count means changing those ends, lengths and row counts too.
const std::string tiles32 = rows::random_bytes(16 * 32, 21);

// A picture of `across` x `down` tiles of colour numbers made by `colour`.
pictures::Picture picture(std::uint32_t across, std::uint32_t down,
                          std::function<std::uint8_t(std::uint32_t, std::uint32_t)> colour = {}) {
    // The palette starts as the four greys, so colour numbers 0 to 3 have an entry. A fixture that
    // uses a higher number must add entries itself, unless the number past the palette is the
    // fault it wants.
    pictures::Picture p{.width = 8 * across, .height = 8 * down, .pixels = {}, .palette = pictures::greys};
    p.pixels.assign(std::size_t(p.width) * p.height, 0);
    // Without `colour` the picture stays all colour 0. The test is needed because calling an empty
    // std::function throws.
    if (colour)
        for (std::uint32_t y = 0; y < p.height; ++y)
            for (std::uint32_t x = 0; x < p.width; ++x) p.at(x, y) = colour(x, y);
    return p;
}

// Throws when encoding fails, so that a fixture libpng refused cannot reach a row as an empty file
// and be refused for the wrong reason. The default form has 2 bits a pixel and so holds only
// colour numbers 0 to 3; rows that draw 4 or more pass a deeper form.
std::string saved(const pictures::Picture& p, const pictures::Form& form = {"indexed", PNG_COLOR_TYPE_PALETTE, 2}) {
    std::string bytes = pictures::encode(p, form);
    if (bytes.empty()) throw std::runtime_error("libpng would not save the fixture");
    return bytes;
}

// The chunks of a PNG, each whole (length, type, data, CRC).
std::vector<std::string> chunks(const std::string& png) {
    // Walks from the end of the 8-byte signature. The smallest chunk is 12 bytes (length, type and
    // CRC of 4 each, no data), so the loop stops when fewer are left. The signature is not in the
    // result, and callers put it back in front.
    std::vector<std::string> all;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        // The length is big-endian and counts the data alone, hence the 12 added below. The first
        // byte is widened before its shift, since 0x80 or more shifted by 24 would not fit an int.
        const std::size_t length = std::size_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
        all.push_back(png.substr(at, length + 12));
        at += length + 12;
    }
    return all;
}

// Builds a valid chunk with a true CRC, so a row that wants a bad checksum has to break it
// afterwards. `type` must be four letters, as it is written without padding or a check.
std::string chunk(const std::string& type, const std::string& data) {
    std::string c;
    // The cast keeps the low byte of each shift, which gives the big-endian order PNG uses: 15
    // bytes of data become 00 00 00 0F.
    for (int shift : {24, 16, 8, 0}) c.push_back(static_cast<char>(data.size() >> shift));
    c += type + data;
    // PNG's CRC covers the type and the data but not the length, so the first 4 bytes are skipped.
    // The inner call with a null pointer yields zlib's starting value.
    const auto crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(c.data() + 4), uInt(c.size() - 4));
    for (int shift : {24, 16, 8, 0}) c.push_back(static_cast<char>(crc >> shift));
    return c;
}

// The 8 bytes that chunks() steps over. Files put back together from chunks need them first, or
// they would be refused as no PNG at all.
const std::string signature = "\x89PNG\r\n\x1A\n";

// The sheet of tiles32 as export writes it, 16 across.
std::string sheet() {
    // Turns a pixel into a tile and a place within it: x 19, y 10 is tile 10 / 8 * 16 + 19 / 8 =
    // 18, row 2, column 3. The tile numbers in the expected messages follow the same sum.
    pictures::Picture p = picture(16, 2, [](std::uint32_t x, std::uint32_t y) {
        return static_cast<std::uint8_t>(rows::pixel(tiles32, y / 8 * 16 + x / 8, y % 8, x % 8));
    });
    return saved(p);
}

// Changes one chunk of the sheet in place and joins all of them again. The CRC is not worked out
// anew, so flipping a bit of the chunk's last byte leaves a wrong checksum and intact data. The
// sheet has no transparency and no text, so its chunks are 0 IHDR, 1 PLTE, 2 IDAT and 3 IEND; at()
// throws for an index beyond them.
std::string with_chunk_changed(std::size_t index, const std::function<void(std::string&)>& change) {
    std::vector<std::string> all = chunks(sheet());
    change(all.at(index));
    std::string png = signature;
    for (const auto& c : all) png += c;
    return png;
}

// A tEXt chunk after the header, whose checksum is its only fault.
std::string bad_text_crc() {
    std::vector<std::string> all = chunks(sheet());
    // The length is given because the data holds a zero byte between keyword and text: 7 + 1 + 7 =
    // 15. Without it the string would end at \"Comment\".
    std::string text = chunk("tEXt", std::string("Comment\0bad sum", 15));
    // The last byte belongs to the CRC, so the keyword and text stay readable and the refusal can
    // come from the checksum alone.
    text.back() = static_cast<char>(text.back() ^ 1);
    // IHDR must be a PNG's first chunk, so the text goes in at place 1, right behind it.
    all.insert(all.begin() + 1, text);
    std::string png = signature;
    for (const auto& c : all) png += c;
    return png;
}

// The sheet with text chunks of the tilesheet keyword: each of `type` and
// `text`, compressed for zTXt, put after the header, or after the pixels
// with `last`.
struct Text {
    std::string type, text;
    // Puts the chunk between the pixel data and IEND, where a reader going through the file in
    // order meets it only after the pixels are decoded.
    bool last = false;
};
// Chunks of the same place keep the order of `texts`. Their checksums are true, so whatever is
// refused is refused for what the text says. The sheet under them is 16 tiles across, which rows
// contradict with a text of --width 8.
std::string with_texts(const std::vector<Text>& texts) {
    std::vector<std::string> all = chunks(sheet());
    std::vector<std::string> early, late;
    for (const Text& t : texts) {
        // Both chunk types begin with the keyword and a zero byte. What follows differs: plain
        // text in tEXt, a compression method byte and a zlib stream in zTXt.
        std::string data = std::string("tilesheet", 9) + '\0';
        if (t.type == "zTXt") {
            std::vector<Bytef> packed(compressBound(uLong(t.text.size())));
            // compress() takes the room in `packed` through this variable and puts the length it
            // used back into it. Only that many bytes go into the chunk; the rest of the buffer is
            // spare.
            uLongf size = uLongf(packed.size());
            compress(packed.data(), &size, reinterpret_cast<const Bytef*>(t.text.data()), uLong(t.text.size()));
            // The zero byte is the compression method, deflate, the only one PNG defines. It sits
            // between the keyword's own zero byte and the stream.
            data += '\0' + std::string(reinterpret_cast<const char*>(packed.data()), size);
        } else {
            data += t.text;
        }
        (t.last ? late : early).push_back(chunk(t.type, data));
    }
    // The place before the end is IEND's, so late chunks follow the pixel data and IEND stays
    // last.
    all.insert(all.end() - 1, late.begin(), late.end());
    all.insert(all.begin() + 1, early.begin(), early.end());
    std::string png = signature;
    for (const auto& c : all) png += c;
    return png;
}
// The row of line breaks passes 31 characters and 40 more breaks, 71 in all. It expects 31 + 29 =
// 60 of them in the message, each break shown as ?, and then three dots.
std::string with_text(const std::string& text) { return with_texts({{"tEXt", text}}); }

// Only a header: `width` x `height` pixels, indexed, and no pixel data.
std::string header_only(std::uint32_t width, std::uint32_t height) {
    // The sizes are chosen so that the header alone must lead to the refusal. 65536 x 65536 pixels
    // are 8192 x 8192 = 67108864 tiles, where 16 MiB hold 1048576. 8 x 8000 pixels are 1000 rows
    // of one tile against a range of 32. A reader that decoded first would report the empty pixel
    // data instead.
    std::string ihdr;
    for (std::uint32_t v : {width, height})
        for (int shift : {24, 16, 8, 0}) ihdr.push_back(static_cast<char>(v >> shift));
    // Bit depth 2, colour type 3 (indexed), then compression, filter and interlace 0. With the two
    // sizes this makes the 13 bytes an IHDR must have. The length is given because of the zero
    // bytes.
    ihdr += std::string("\x02\x03\x00\x00\x00", 5);
    // An indexed picture needs a palette before its pixel data, so four black entries (12 bytes)
    // are there to keep its absence from being the fault found.
    return signature + chunk("IHDR", ihdr) + chunk("PLTE", std::string(12, '\0')) + chunk("IDAT", "") +
           chunk("IEND", "");
}

// An iNES image: a 16-byte header with the sizes in units of 16 KiB of PRG and 8 KiB of CHR, then
// that many bytes. For rom(1, 1) the CHR ROM starts at 16 + 16384 = 0x4010 and the file is 24592
// bytes long. Cut to 20000 it ends at 0x4E20, inside the CHR ROM. A `chr` of 0 is the header of a
// cartridge with CHR RAM.
std::string rom(int prg, int chr) {
    std::string h = "NES\x1A";
    h.push_back(char(prg));
    h.push_back(char(chr));
    h.resize(16, '\0');
    return h + std::string(std::size_t(prg) * 16384 + std::size_t(chr) * 8192, '\x11');
}

// One run of the tool and what must come of it. The test writes `files` into a scratch directory
// first, and afterwards the same list is the measure of what may be there.
struct Row {
    std::string name;
    std::vector<std::string> args;
    std::vector<File> files;
    // 1 is for the command line, 2 for a file that cannot be opened or that names another one in
    // use, 3 for one that cannot be written, 4 for a range or an input with wrong contents, and 5
    // for the picture.
    int exit_code;
    // Looked for anywhere in the output, so a row may give just a part: where the system or libpng
    // words the rest, or where the rest is of no interest to the row.
    std::string err;  // what standard error must hold
};
// googletest finds this by the argument's type and prints the name for a failing row, in place of
// a dump of its files' bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// The common start of the refusals of a broken PNG. Rows that expect it alone leave the reason
// after the colon open; the others add the exact reason.
const std::string damaged = "tilesheet: p.png: not a PNG picture, or a damaged one: ";

// Each row is valid but for one fault, so the message can only be about that fault; keep to this
// when adding one. Numbers for --offset and --length are hexadecimal: --length 140 is 320 bytes or
// 20 tiles, so the pixel at x 100, y 15, in tile 16 + 12 = 28, lies in a cell behind the range.
// Numbers for --width are decimal.
std::vector<Row> table() {
    // Kept apart from the file because two rows cut it. IEND has no data and is 12 bytes, so
    // taking 12 off the end removes just that chunk; taking 40 off also removes the last 28 bytes
    // of the IDAT chunk.
    const std::string png = sheet();
    // With 0x200 bytes, offset 0x201 lies past the end, while 0x200 is a permitted offset with an
    // empty range. 0x10 + 0x200 ends at 0x210, and from 0x8 there are 0x1F8 = 504 bytes left, 31
    // tiles and a half.
    const File chr{"a.chr", tiles32};
    // The matching picture for a.chr: 128 x 16 pixels, 2 rows of 16 tiles. It serves the rows
    // whose fault is in the options or in another file.
    const File sheet_file{"p.png", png};
    // The name is fixed, as the import rows pass p.png and their messages begin with it.
    auto pic = [](const std::string& bytes) { return File{"p.png", bytes}; };
    return {
        // The command line.
        {"some but too few arguments", {"export", "a.chr"}, {chr}, 1, "Too few arguments!\n"},
        {"too few for a screen with --ines", {"screen", "--ines", "g.nes", "n.bin"}, {}, 1, "Too few arguments!\n"},
        {"options alone are too few", {"--tall"}, {}, 1, "Too few arguments!\n"},
        {"too many",
         {"export", "a.chr", "p.png", "q.png"},
         {chr},
         1,
         "tilesheet: export takes <tiles> <picture.png>\n"},
        {"unknown command",
         {"draw", "a", "b"},
         {},
         1,
         "tilesheet: unknown command draw: expected export, import or screen\n"},
        {"unknown option", {"export", "a.chr", "p.png", "--wide"}, {chr}, 1, "tilesheet: unknown option --wide\n"},
        {"an option twice",
         {"export", "a.chr", "p.png", "--tall", "--tall"},
         {chr},
         1,
         "tilesheet: --tall given twice\n"},
        {"an option without its value",
         {"export", "a.chr", "p.png", "--width"},
         {chr},
         1,
         "tilesheet: --width needs a value\n"},
        {"a width of 0",
         {"export", "a.chr", "p.png", "--width", "0"},
         {chr},
         1,
         "--width takes a number of tiles from 1 to 4096"},
        {"a width in hexadecimal", {"export", "a.chr", "p.png", "--width=1A"}, {chr}, 1, "in decimal, not 1A\n"},
        {"an offset that is no number",
         {"export", "a.chr", "p.png", "--offset", "12g"},
         {chr},
         1,
         "tilesheet: --offset takes a hexadecimal number, not 12g\n"},
        {"a colour over 3F", {"export", "a.chr", "p.png", "--colors", "0F,00,10,40"}, {chr}, 1, "not 0F,00,10,40\n"},
        {"three colours",
         {"export", "a.chr", "p.png", "--colors", "0F,00,10"},
         {chr},
         1,
         "--colors takes four NES colour numbers"},
        {"--ines with --offset",
         {"export", "--ines", "g.nes", "p.png", "--offset", "10"},
         {},
         1,
         "tilesheet: --ines gives the range itself"},
        {"--table for export",
         {"export", "a.chr", "p.png", "--table", "1"},
         {chr},
         1,
         "tilesheet: --table is not for export\n"},
        {"--tall for a screen",
         {"screen", "n.bin", "a.chr", "s.png", "--tall"},
         {chr},
         1,
         "tilesheet: --tall is not for screen\n"},
        {"--nametable 2",
         {"screen", "n.bin", "a.chr", "s.png", "--nametable", "2"},
         {chr},
         1,
         "tilesheet: --nametable takes 0 or 1, not 2\n"},
        {"--nametable for import",
         {"import", "p.png", "a.chr", "--nametable=1"},
         {chr},
         1,
         "tilesheet: --nametable is not for import\n"},
        {"--table 2",
         {"screen", "n.bin", "a.chr", "s.png", "--table", "2"},
         {chr},
         1,
         "tilesheet: --table takes 0 or 1, not 2\n"},

        // Files that cannot be had, or that name each other.
        {"missing tiles",
         {"export", "none.chr", "p.png"},
         {},
         2,
         "tilesheet: cannot open none.chr: " + kit::test::platform::error_text(ENOENT) + "\n"},
        {"missing picture", {"import", "none.png", "a.chr"}, {chr}, 2, "tilesheet: cannot open none.png: "},
        {"missing tiles for a range",
         {"import", "p.png", "none.chr", "--offset", "0"},
         {sheet_file},
         2,
         "tilesheet: cannot open none.chr: "},
        {"the picture is the tiles",
         {"export", "a.chr", "./a.chr"},
         {chr},
         2,
         "tilesheet: ./a.chr is the tiles' file: refusing to write over it\n"},
        {"the tiles are the picture",
         {"import", "p.png", "./p.png"},
         {sheet_file},
         2,
         "tilesheet: ./p.png is the picture: refusing to write over it\n"},
        {"the picture is a directory", {"export", "a.chr", "."}, {chr}, 3, "tilesheet: cannot write .: "},

        // The range.
        {"an offset past the end",
         {"export", "a.chr", "p.png", "--offset", "201"},
         {chr},
         4,
         "tilesheet: a.chr: the offset 0x201 lies past the file's end at 0x200\n"},
        {"a length past the end",
         {"import", "p.png", "a.chr", "--offset", "10", "--length", "200"},
         {chr, sheet_file},
         4,
         "tilesheet: a.chr: the range 0x10 to 0x210 runs past the file's end at 0x200\n"},
        {"a length of no whole tiles",
         {"export", "a.chr", "p.png", "--length", "18"},
         {chr},
         4,
         "tilesheet: a.chr: the length 0x18 is not a whole number of 16-byte tiles\n"},
        {"the rest of the file no whole tiles",
         {"export", "a.chr", "p.png", "--offset", "$8"},
         {chr},
         4,
         "tilesheet: a.chr: the 0x1F8 bytes from 0x8 to the file's end are not a whole number of 16-byte tiles: give "
         "--length\n"},
        {"an empty range",
         {"export", "a.chr", "p.png", "--offset", "200"},
         {chr},
         4,
         "tilesheet: a.chr: the range holds no tile: there is nothing to draw\n"},
        {"no iNES ROM",
         {"export", "--ines", "a.chr", "p.png"},
         {chr},
         4,
         "tilesheet: a.chr: not an iNES ROM (it does not begin with NES and $1A)\n"},
        {"a ROM with CHR RAM",
         {"export", "--ines", "g.nes", "p.png"},
         {{"g.nes", rom(1, 0)}},
         4,
         "tilesheet: g.nes: the ROM has CHR RAM (its header's CHR ROM size is 0): no tiles to take\n"},
        {"a ROM cut inside its CHR ROM",
         {"import", "p.png", "--ines", "g.nes"},
         {{"g.nes", rom(1, 1).substr(0, 20000)}, sheet_file},
         4,
         "tilesheet: g.nes: its header gives 8192 bytes of CHR ROM at 0x4010, past the file's end at 0x4E20\n"},
        {"a palette of the wrong size",
         {"export", "a.chr", "p.png", "--palette", "x.pal"},
         {chr, {"x.pal", std::string(191, 'x')}},
         4,
         "tilesheet: x.pal: a palette is 192 bytes (64 RGB colours) or 1536 (8 sets of them), not 191\n"},

        // The picture.
        {"not a PNG", {"import", "p.png", "a.chr"}, {chr, pic("GIF89a")}, 5, damaged},
        {"cut just before its end chunk",
         {"import", "p.png", "a.chr"},
         {chr, pic(png.substr(0, png.size() - 12))},
         5,
         damaged + "the file ends before the picture's end chunk\n"},
        {"cut in its pixel data", {"import", "p.png", "a.chr"}, {chr, pic(png.substr(0, png.size() - 40))}, 5, damaged},
        {"a bad checksum in the end chunk",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_chunk_changed(3, [](std::string& c) { c.back() = char(c.back() ^ 1); }))},
         5,
         damaged + "IEND: CRC error\n"},
        {"a bad checksum in the pixel data",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_chunk_changed(2, [](std::string& c) { c.back() = char(c.back() ^ 0x80); }))},
         5,
         damaged + "IDAT: CRC error\n"},
        {"a bad checksum in a text chunk only",
         {"import", "p.png", "a.chr"},
         {chr, pic(bad_text_crc())},
         5,
         damaged + "tEXt: CRC error\n"},
        {"a translucent pixel",
         {"import", "p.png", "a.chr"},
         {chr,
          pic(saved(
              picture(16, 2, [](std::uint32_t x, std::uint32_t y) { return std::uint8_t(x == 5 && y == 6 ? 0 : 1); }),
              {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true}))},
         5,
         "tilesheet: p.png: x 5, y 6 (tile 0): alpha 128 is neither opaque nor fully transparent\n"},
        {"not whole tiles across",
         {"import", "p.png", "a.chr"},
         {chr, pic(saved([] {
              pictures::Picture p = picture(2, 4);
              // Only the width is at fault: 12 is no multiple of 8, while 32 rows are four whole
              // tiles. The pixels are cut from 16 x 32 to 12 x 32 so that their number still
              // agrees with the size.
              p.width = 12;
              p.pixels.resize(12 * 32);
              return p;
          }()))},
         5,
         "tilesheet: p.png: 12 x 32 pixels is not a whole number of 8 x 8 tiles\n"},
        {"not whole pairs down",
         {"import", "p.png", "a.chr", "--tall"},
         {chr, pic(saved(picture(16, 3)))},
         5,
         "tilesheet: p.png: 128 x 24 pixels is not a whole number of 8 x 16 tile pairs (--tall)\n"},
        {"another width than --width",
         {"import", "p.png", "a.chr", "--width", "8"},
         {chr, sheet_file},
         5,
         "tilesheet: p.png: the picture is 16 tiles across, not the 8 of --width\n"},
        {"fewer tiles than the range",
         {"import", "p.png", "a.chr"},
         {chr, pic(saved(picture(16, 1)))},
         5,
         "tilesheet: p.png: the picture has 1 rows of 16 tiles, but the range's 32 tiles take 2 rows of 16\n"},
        {"more tiles than the range",
         {"import", "p.png", "a.chr"},
         {chr, pic(saved(picture(16, 3)))},
         5,
         "tilesheet: p.png: the picture has 3 rows of 16 tiles, but the range's 32 tiles take 2 rows of 16\n"},
        {"an index over 3 of a colour none of the four",
         {"import", "p.png", "a.chr"},
         {chr, pic([] {
              pictures::Picture p = picture(
                  16, 2, [](std::uint32_t x, std::uint32_t y) { return std::uint8_t(x == 19 && y == 10 ? 5 : 0); });
              // Entries 4 to 7 all become 123456. Index 5 thus has a palette entry, and the
              // refusal is about its colour, not about an index past the palette.
              p.palette.resize(8, {0x12, 0x34, 0x56});
              return saved(p, {"indexed 8-bit", PNG_COLOR_TYPE_PALETTE, 8});
          }())},
         5,
         "tilesheet: p.png: x 19, y 10 (tile 18): colour 123456 is not one of the four (000000, 626262, ABABAB, "
         "FFFFFF)\n"},
        {"entry 4, the first past the four, of a colour none of them",
         {"import", "p.png", "a.chr"},
         {chr, pic([] {
              // Index 4 is the nearest to the four that can be wrong, which catches a limit set
              // one too high. The other pixels are 3, the last of the good ones.
              pictures::Picture p = picture(
                  16, 2, [](std::uint32_t x, std::uint32_t y) { return std::uint8_t(x == 19 && y == 10 ? 4 : 3); });
              p.palette.push_back({0xFF, 0x00, 0x00});
              // Needs 4 bits a pixel, as index 4 does not fit in 2.
              return saved(p, {"indexed 4-bit", PNG_COLOR_TYPE_PALETTE, 4});
          }())},
         5,
         "tilesheet: p.png: x 19, y 10 (tile 18): colour FF0000 is not one of the four (000000, 626262, ABABAB, "
         "FFFFFF)\n"},
        // An editor that puts a drawn colour first moves the four up one
        // entry: the pixel named is the one drawn.
        {"a drawn colour put first in the palette",
         {"import", "p.png", "a.chr"},
         {chr, pic([] {
              pictures::Picture p = picture(16, 2, [](std::uint32_t x, std::uint32_t y) {
                  // The good pixels run through 1 to 4, the places of the four after the shift.
                  // Index 4 first appears at x 3, y 0 and is good there, so naming x 37, y 12
                  // shows that colours were compared and not index numbers.
                  return std::uint8_t(x == 37 && y == 12 ? 0 : (x + y) % 4 + 1);
              });
              // Red becomes entry 0 and the four greys move to 1 to 4. The one pixel of index 0 is
              // therefore the only red one.
              p.palette.insert(p.palette.begin(), {0xFF, 0x00, 0x00});
              return saved(p, {"indexed 4-bit", PNG_COLOR_TYPE_PALETTE, 4});
          }())},
         5,
         "tilesheet: p.png: x 37, y 12 (tile 20): colour FF0000 is not one of the four (000000, 626262, ABABAB, "
         "FFFFFF)\n"},
        {"an index past the palette",
         {"import", "p.png", "a.chr"},
         {chr,
          pic(saved(
              picture(16, 2, [](std::uint32_t x, std::uint32_t y) { return std::uint8_t(x == 6 && y == 7 ? 9 : 1); }),
              {"indexed 8-bit", PNG_COLOR_TYPE_PALETTE, 8}))},
         5,
         "tilesheet: p.png: x 6, y 7 (tile 0): index 9 is past the 4 colours of the picture's palette\n"},
        {"a translucent entry",
         {"import", "p.png", "a.chr"},
         {chr, pic([] {
              pictures::Picture p = picture(
                  16, 2, [](std::uint32_t x, std::uint32_t y) { return std::uint8_t(x == 9 && y == 2 ? 1 : 0); });
              // PNG allows fewer alpha values than palette entries, and entries without one are
              // opaque. Entry 1 is the only translucent one, and one pixel uses it.
              p.alpha = {255, 128};
              return saved(p);
          }())},
         5,
         "tilesheet: p.png: x 9, y 2 (tile 1): alpha 128 is neither opaque nor fully transparent\n"},
        {"two colours alike out of export's order",
         {"import", "p.png", "a.chr", "--colors", "0F,0D,10,30"},
         {chr, pic([] {
              pictures::Picture p = picture(16, 2, [](std::uint32_t, std::uint32_t) { return std::uint8_t(2); });
              // 0F and 0D are both black, so the colour cannot tell which was meant, and the index
              // has to. Export's order would have black at 0 and 1. Here it is at 2 and 3, so the
              // index 2 of these pixels settles nothing.
              p.palette = {pictures::greys[2], pictures::greys[3], pictures::greys[0], pictures::greys[0]};
              return saved(p);
          }())},
         5,
         "tilesheet: p.png: x 0, y 0 (tile 0): colour 000000 is more than one of the four, and its index 2 is none of "
         "theirs\n"},

        // The layout in the picture's text chunk, against the options.
        {"another --width than the text chunk's",
         {"import", "p.png", "a.chr", "--width", "8"},
         {chr, pic(with_text("--width 16 --colors 0F,00,10,30"))},
         5,
         "tilesheet: p.png: exported with --width 16, as its text chunk says, not the 8 of --width\n"},
        {"--tall against a text chunk without it",
         {"import", "p.png", "a.chr", "--tall"},
         {chr, pic(with_text("--width 16 --colors 0F,00,10,30"))},
         5,
         "tilesheet: p.png: exported without --tall, as its text chunk says: --tall would read it in the other "
         "layout\n"},
        {"other --colors than the text chunk's",
         {"import", "p.png", "a.chr", "--colors", "0F,16,27,30"},
         {chr, pic(with_text("--width 16 --colors 0F,00,10,30"))},
         5,
         "tilesheet: p.png: exported with --colors 0F,00,10,30, as its text chunk says, not the 0F,16,27,30 of "
         "--colors\n"},
        {"a text chunk of another width than the picture",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_text("--width 8 --colors 0F,00,10,30"))},
         5,
         "tilesheet: p.png: the picture is 16 tiles across, not the 8 it was exported with, as its text chunk says\n"},
        {"a compressed text chunk",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_texts({{"zTXt", "--width 8 --colors 0F,00,10,30"}}))},
         5,
         "tilesheet: p.png: the picture is 16 tiles across, not the 8 it was exported with, as its text chunk says\n"},
        {"a text chunk not as export writes it",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_text("--width 16 --colours 0F,00,10,30"))},
         5,
         "tilesheet: p.png: its tilesheet text chunk holds \"--width 16 --colours 0F,00,10,30\", not a layout as "
         "export writes it (--width TILES [--tall] --colors C0,C1,C2,C3)\n"},
        {"a text chunk in small hexadecimal digits",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_text("--width 16 --colors 0f,00,10,30"))},
         5,
         "tilesheet: p.png: its tilesheet text chunk holds \"--width 16 --colors 0f,00,10,30\""},
        {"a long text chunk of line breaks",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_text("--width 16\n--colors 0F,00,10,30" + std::string(40, '\n')))},
         5,
         "tilesheet: p.png: its tilesheet text chunk holds \"--width 16?--colors 0F,00,10,30" + std::string(29, '?') +
             "...\""},
        {"two text chunks that differ",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_texts({{"tEXt", "--width 16 --colors 0F,00,10,30"},
                               {"tEXt", "--width 16 --tall --colors 0F,00,10,30", true}}))},
         5,
         "tilesheet: p.png: its tilesheet text chunks differ: \"--width 16 --colors 0F,00,10,30\" and \"--width 16 "
         "--tall --colors 0F,00,10,30\"\n"},
        {"a text chunk after the pixels that they were not read by",
         {"import", "p.png", "a.chr"},
         {chr, pic(with_texts({{"tEXt", "--width 16 --tall --colors 0F,00,10,30", true}}))},
         5,
         "tilesheet: p.png: its text chunk after the pixels says it was exported with --width 16 --tall --colors "
         "0F,00,10,30, and it was read with --width 16 --colors 0F,00,10,30\n"},
        {"a colour that is none of the four",
         {"import", "p.png", "a.chr"},
         {chr, pic([] {
              pictures::Picture p = picture(
                  16, 2, [](std::uint32_t x, std::uint32_t y) { return std::uint8_t(x == 3 && y == 9 ? 4 : 1); });
              p.palette.push_back({0xFF, 0x00, 0x00});
              // An RGB picture stores colours and no palette: the encoder looks index 4 up and
              // writes red. The refusal must then come from matching colours alone.
              return saved(p, {"RGB", PNG_COLOR_TYPE_RGB, 8});
          }())},
         5,
         "tilesheet: p.png: x 3, y 9 (tile 16): colour FF0000 is not one of the four (000000, 626262, ABABAB, "
         "FFFFFF)\n"},
        {"a colour twice among the four",
         {"import", "p.png", "a.chr", "--colors", "0F,0D,10,30"},
         {chr, pic(saved(picture(16, 2), {"RGB", PNG_COLOR_TYPE_RGB, 8}))},
         5,
         "tilesheet: p.png: x 0, y 0 (tile 0): colour 000000 is more than one of the four: only an indexed picture can "
         "tell "
         "them apart\n"},
        {"a cell after the range's tiles not colour 0",
         {"import", "p.png", "a.chr", "--length", "140"},
         {chr,
          pic(saved(picture(
              16, 2, [](std::uint32_t x, std::uint32_t y) { return std::uint8_t(x == 100 && y == 15 ? 2 : 0); })))},
         5,
         "tilesheet: p.png: x 100, y 15: a cell after the range's 20 tiles holds colour 2\n"},
        {"more than 16 MiB of tiles",
         {"import", "p.png", "new.chr"},
         {pic(header_only(65536, 65536))},
         5,
         "tilesheet: p.png: 67108864 tiles (65536 x 65536 pixels) are more than the 16 MiB of tiles import takes\n"},
        {"too large for the range",
         {"import", "p.png", "a.chr"},
         {chr, pic(header_only(8, 8000))},
         5,
         "tilesheet: p.png: the picture has 1000 rows of 1 tiles, but the range's 32 tiles take 32 rows of 1\n"},

        // The screen's inputs.
        {"a short nametable",
         {"screen", "n.bin", "t.chr", "s.png"},
         {{"n.bin", std::string(1023, 'n')}, {"t.chr", std::string(4096, 't')}},
         4,
         "tilesheet: n.bin: 1023 bytes is less than a nametable's 1 KiB (960 tile numbers and 64 attribute bytes)\n"},
        {"tiles that are no pattern table",
         {"screen", "n.bin", "a.chr", "s.png"},
         {{"n.bin", std::string(1024, 'n')}, chr},
         4,
         "tilesheet: a.chr: 512 bytes are no pattern table: a screen draws from 4 KiB of tiles, or 8 KiB with "
         "--table\n"},
        {"the second table of 4 KiB",
         {"screen", "n.bin", "t.chr", "s.png", "--table", "1"},
         {{"n.bin", std::string(1024, 'n')}, {"t.chr", std::string(4096, 't')}},
         4,
         "tilesheet: t.chr: --table 1 needs 8 KiB of tiles, and these are 4 KiB\n"},
        {"the second nametable of 1 KiB",
         {"screen", "n.bin", "t.chr", "s.png", "--nametable", "1"},
         {{"n.bin", std::string(1500, 'n')}, {"t.chr", std::string(4096, 't')}},
         4,
         "tilesheet: n.bin: --nametable 1 needs 2 KiB of nametables, and these are 1500 bytes\n"},
        {"palette RAM of the wrong size",
         {"screen", "n.bin", "t.chr", "s.png", "--palette-ram", "p.bin"},
         {{"n.bin", std::string(1024, 'n')}, {"t.chr", std::string(4096, 't')}, {"p.bin", std::string(16, 'p')}},
         4,
         "tilesheet: p.bin: palette RAM is 32 bytes ($3F00-$3F1F), not 16\n"},
    };
}

// Holds no state of its own; the row is the parameter and the test makes its directory afresh.
class SheetRefusals : public ::testing::TestWithParam<Row> {};

TEST_P(SheetRefusals, Row) {
    const Row& r = GetParam();
    kit::test::ScratchDir dir;
    for (const File& f : r.files) dir.write(f.path, f.bytes);
    // The rows name files without a directory, so the run has to take place in the scratch
    // directory for them to be found.
    auto o = kit::test::run_in(dir, rows::core, r.args);
    EXPECT_EQ(o.exit_code, r.exit_code) << o.err;
    // A refusal speaks on standard error only. Anything on standard output would reach a program
    // that reads the tool's result.
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(r.err), std::string::npos) << "standard error was:\n" << o.err;
    // Every file as it was, and nothing beside them.
    std::set<std::string> names;
    // This loop catches a file that was changed, and the names it gathers let the next one catch a
    // file that was added, such as a picture begun before the refusal.
    for (const File& f : r.files) {
        EXPECT_EQ(dir.read(f.path), f.bytes) << f.path << " changed";
        names.insert(f.path);
    }
    // Lists the top level of the directory only. The entries carry the directory's path, so just
    // the last part is compared with the names.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(names.count(entry.path().filename().string())) << entry.path() << " was left behind";
}

// googletest wants a different name for each parameter, so a new row should not take the name of
// another.
INSTANTIATE_TEST_SUITE_P(Rows, SheetRefusals, ::testing::ValuesIn(table()), kit::test::RowName{});

}  // namespace
