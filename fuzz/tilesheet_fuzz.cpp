// tilesheet import over any picture: a damaged or odd PNG is refused with
// the file as it was and nothing left beside it; a picture it takes gives,
// exported and imported again, the same tiles, and leaves every byte
// outside the range as it was.
//
// Input: a form byte (bits below), the range's tile count in two bytes,
// the width for --width in one, then the picture's bytes, the rest of the
// input (describe() below). The range lies between 5 bytes before and 3
// after it in a file that is there, or the tiles go into a new file. With
// the form's checksum bit, every whole chunk's CRC is made right before the
// run, so that changes inside a chunk (the layout's text chunk, the
// palette, its transparency) reach what reads it rather than the checksum.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <zlib.h>

#include "fuzz/fuzzkit.h"
#include "tilesheet/tilesheet.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

constexpr std::uint8_t into_range = 0x01;  // into a range of a file that is there
constexpr std::uint8_t tall = 0x02;        // --tall
constexpr std::uint8_t width = 0x04;       // --width, from its byte
constexpr std::uint8_t colours = 0x08;     // --colors 0F,0F,10,30: two alike
constexpr std::uint8_t checksums = 0x10;   // every chunk's CRC made right

struct Input {
    std::uint8_t form = 0;
    std::uint32_t tiles = 0;
    std::uint8_t width = 0;
    std::string picture;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    f.little(x.tiles, 2);
    f.byte(x.width);
    f.rest(x.picture);
}

const std::string before = "head:", after = "end";

std::vector<std::string> arguments(const Input& x, const char* tiles) {
    std::vector<std::string> args = {"import", "p.png", tiles};
    if (x.form & into_range) {
        char length[16];
        std::snprintf(length, sizeof length, "%X", 16 * (x.tiles % 1024));
        args.insert(args.end(), {"--offset", "5", "--length", length});
    }
    if (x.form & tall) args.push_back("--tall");
    if (x.form & width) args.insert(args.end(), {"--width", std::to_string(x.width % 64 + 1)});
    if (x.form & colours) args.insert(args.end(), {"--colors", "0F,0F,10,30"});
    return args;
}

// The chunks of a PNG after its signature, each whole (length, type, data,
// CRC), and what follows the last whole one.
std::vector<std::string> chunks(const std::string& png, std::string& rest) {
    std::vector<std::string> all;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        const std::size_t length = std::size_t(p[0]) << 24 | std::size_t(p[1]) << 16 | std::size_t(p[2]) << 8 | p[3];
        if (length > png.size() - at - 12) break;
        all.push_back(png.substr(at, length + 12));
        at += length + 12;
    }
    rest = png.substr(at < png.size() ? at : png.size());
    return all;
}

std::string joined(const std::string& png, const std::vector<std::string>& all, const std::string& rest) {
    std::string out = png.substr(0, 8);
    for (const std::string& c : all) out += c;
    return out + rest;
}

std::string with_checksums(const std::string& png) {
    if (png.size() < 8) return png;
    std::string rest;
    std::vector<std::string> all = chunks(png, rest);
    for (std::string& c : all) {
        const auto crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(c.data() + 4), uInt(c.size() - 8));
        for (int i = 0; i < 4; ++i) c[c.size() - 4 + std::size_t(i)] = static_cast<char>(crc >> (24 - 8 * i));
    }
    return joined(png, all, rest);
}

// The picture with its text chunk moved after the pixels.
std::string text_last(const std::string& png) {
    std::string rest;
    std::vector<std::string> all = chunks(png, rest);
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].compare(4, 4, "tEXt") != 0) continue;
        const std::string text = all[i];
        all.erase(all.begin() + static_cast<std::ptrdiff_t>(i));
        all.insert(all.end() - 1, text);
        break;
    }
    return joined(png, all, rest);
}

// The picture with `from` in its text changed to `to`, the checksum left
// for the run to make.
std::string text_changed(std::string png, const std::string& from, const std::string& to) {
    const std::size_t at = png.find(from);
    require(at != std::string::npos && from.size() == to.size(), "a seed's text is not in its picture");
    return png.replace(at, from.size(), to);
}

// A picture that export wrote, of `count` tiles of bytes 0, 1, 2, ...
std::string exported(std::uint32_t count, std::vector<std::string> layout) {
    const fs::path& dir = scratch();
    static const fs::path home = fs::current_path();
    fs::current_path(dir);
    std::string tiles;
    for (std::uint32_t i = 0; i < 16 * count; ++i) tiles.push_back(static_cast<char>(i * 7));
    save("seed.chr", tiles);
    std::vector<std::string> args = {"export", "seed.chr", "seed.png"};
    args.insert(args.end(), layout.begin(), layout.end());
    require(call(tilesheet::run, args) == 0, "export of a seed failed");
    std::string png(load("seed.png"));
    fs::remove("seed.chr");
    fs::remove("seed.png");
    fs::current_path(home);
    return png;
}

std::vector<Seed<Input>> seeds() {
    const std::string sheet = exported(20, {});
    const std::string tall_sheet = exported(9, {"--tall", "--width", "3"});
    std::string cut = sheet.substr(0, sheet.size() - 12);
    std::string flipped = sheet;
    flipped[40] = static_cast<char>(flipped[40] ^ 0x10);
    return {
        {"new-file", {.form = 0, .tiles = 0, .width = 0, .picture = sheet}},
        {"range", {.form = into_range, .tiles = 20, .width = 0, .picture = sheet}},
        {"range-width", {.form = into_range | width, .tiles = 20, .width = 15, .picture = sheet}},
        {"tall", {.form = into_range | tall, .tiles = 9, .width = 0, .picture = tall_sheet}},
        {"tall-by-its-text", {.form = into_range, .tiles = 9, .width = 0, .picture = tall_sheet}},
        {"tall-text-last", {.form = into_range, .tiles = 9, .width = 0, .picture = text_last(tall_sheet)}},
        {"text-changed",
         {.form = checksums, .tiles = 0, .width = 0, .picture = text_changed(sheet, "--width 16", "--width 20")}},
        {"alike-colours", {.form = colours, .tiles = 0, .width = 0, .picture = sheet}},
        {"cut", {.form = into_range, .tiles = 20, .width = 0, .picture = cut}},
        {"flipped", {.form = 0, .tiles = 0, .width = 0, .picture = flipped}},
    };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_when_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input x = read_input<Input>(data, size);
    const fs::path work = scratch() / "work";
    fs::create_directory(work);
    static const fs::path home = fs::current_path();
    fs::current_path(work);
    const std::string picture = x.form & checksums ? with_checksums(x.picture) : x.picture;
    save("p.png", picture);
    const std::string range(16 * (x.tiles % 1024), '\x5A');
    const std::string file = before + range + after;
    const bool existing = (x.form & into_range) != 0;
    if (existing) save("t.chr", file);

    const int code = call(tilesheet::run, arguments(x, "t.chr"));
    require(code == 0 || code == 4 || code == 5, "import ended other than done or a refusal of its input");
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(work)) {
        (void)entry;
        ++entries;
    }
    require(load("p.png") == picture, "the picture was changed");
    if (code != 0) {
        require(entries == (existing ? 2u : 1u), "a refused import left a file behind");
        if (existing) require(load("t.chr") == file, "a refused import changed the file");
    } else {
        const std::string tiles(load("t.chr"));
        require(tiles.size() % 16 == (existing ? (before.size() + after.size()) % 16 : 0), "not whole tiles");
        if (existing) {
            require(tiles.size() == file.size() && tiles.starts_with(before) && tiles.ends_with(after),
                    "bytes outside the range changed");
        }
        // The tiles taken, out and in again: the same bytes.
        std::vector<std::string> out = {"export", "t.chr", "again.png"};
        std::vector<std::string> back = arguments(x, "t.chr");
        back[1] = "again.png";
        if (existing) out.insert(out.end(), back.begin() + 3, back.begin() + 7);
        if (x.form & tall) out.push_back("--tall");
        // The picture's own width, which --width, when given, has matched.
        const std::uint32_t across = static_cast<std::uint32_t>(static_cast<unsigned char>(picture[16])) << 24 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(picture[17])) << 16 |
                                     static_cast<std::uint32_t>(static_cast<unsigned char>(picture[18])) << 8 |
                                     static_cast<unsigned char>(picture[19]);
        out.insert(out.end(), {"--width", std::to_string(across / 8)});
        if (x.form & colours) out.insert(out.end(), {"--colors", "0F,0F,10,30"});
        if (tiles.size() > (existing ? before.size() + after.size() : 0) && across / 8 <= 4096) {
            require(call(tilesheet::run, out) == 0, "export of imported tiles failed");
            require(call(tilesheet::run, back) == 0, "import of exported tiles failed");
            require(load("t.chr") == tiles, "export and import again changed the tiles");
        }
    }
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
