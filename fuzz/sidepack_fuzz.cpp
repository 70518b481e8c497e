// sidepack over a disk image built from the input: whatever unpack takes,
// pack gives back byte for byte, and nothing is written outside the
// directory it was given.
//
// Input: a form byte (bits below); then, unless the image is raw, the number
// of sides (its value modulo 4), in the container form its 11 header bytes,
// and per side the bytes at its start and the bytes at its end, each led by
// its length in two bytes (describe() below). With bit 2 every side begins
// with a disk info block and a file amount block, so that the walk mostly
// reaches the files. The rest of a side is zeros.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/diskimage.h"
#include "fuzz/fuzzkit.h"
#include "sidepack/sidepack.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

constexpr std::uint8_t raw = 0x01;         // the rest of the input is the whole image
constexpr std::uint8_t headerless = 0x02;  // the sides alone, without the container
constexpr std::uint8_t usual = 0x04;       // each side begins with a disk info and a file amount block
constexpr std::uint8_t convert = 0x08;     // also packed into the other form and back

constexpr std::size_t side_size = 65500;

struct Side {
    std::string head;  // the side's first bytes (after the usual blocks, with `usual`)
    std::string tail;  // its last bytes
};

struct Input {
    std::uint8_t form = 0;
    std::string image;       // raw: the whole image
    std::uint8_t sides = 0;  // modulo 4, the number of sides that follow
    std::string header;      // the container's 11 bytes after the count
    std::vector<Side> side;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    if (x.form & raw) return f.rest(x.image);
    f.byte(x.sides);
    if (!(x.form & headerless)) f.bytes(x.header, 11);
    if (f.reading()) x.side.resize(x.sides % 4);
    for (Side& s : x.side) {
        f.counted(s.head, 2);
        f.counted(s.tail, 2);
    }
}

void build_image(const Input& x, std::string& image) {
    image.clear();
    if (!(x.form & headerless)) {
        image.assign("FDS\x1A");
        image.push_back(static_cast<char>(x.side.size()));
        image += x.header;
        image.resize(16, '\0');
    }
    static const std::string start = fixture::disk_header() + fixture::file_amount(2);
    for (const Side& s : x.side) {
        const std::size_t at = image.size();
        if (x.form & usual) image += start;
        image += s.head;
        image.resize(at + side_size, '\0');
        std::string tail = s.tail.substr(0, side_size);
        image.replace(at + side_size - tail.size(), tail.size(), tail);
    }
}

std::string file(int number, const std::string& name, const std::string& contents, int kind) {
    return fixture::file({.number = number, .id = number, .name = name, .kind = kind}, contents);
}

Input built(std::uint8_t form, std::vector<Side> sides) {
    return {.form = form,
            .sides = static_cast<std::uint8_t>(sides.size()),
            .header = form & headerless ? "" : std::string(11, '\x5A'),
            .side = std::move(sides)};
}

std::vector<Seed<Input>> seeds() {
    using fixture::bytes;
    std::string files = file(0, "KYODAKU-", std::string(32, '\x24'), 2) + file(1, "SAME    ", "ab", 0) +
                        file(2, "same    ", "cd", 0) + file(3, bytes({'C', 'O', 'N', 0, 0x80, 0xFF, '/', ':'}), "e", 1);
    std::string cut = file(0, "CUT     ", "abc", 0) + fixture::file_header(1, "NODATA  ", 9);
    return {
        {"files", built(usual, {{files, ""}})},
        {"files-converted", built(usual | convert, {{files, ""}, {files, "\x01trailing"}})},
        {"headerless", built(usual | headerless | convert, {{files, ""}})},
        {"cut", built(usual, {{cut, "\xFF\xFF"}})},
        {"no-info", built(0, {{"\x03garbage", ""}})},
        {"no-sides", built(convert, {})},
        {"raw-short", Input{.form = raw, .image = std::string("FDS\x1A\x01", 5)}},
    };
}

// Every entry under `dir` is the manifest or a side directory of files.
void require_tree(const fs::path& dir) {
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        for (char c : name)
            require(c > 0x20 && static_cast<unsigned char>(c) <= 0x7F &&
                        std::string_view("<>:\"/\\|?*").find(c) == std::string_view::npos,
                    "a written name is not safe on every system");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_when_asked(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input x = read_input<Input>(data, size);
    const std::uint8_t form = x.form;
    static std::string image;
    if (form & raw)
        image.assign(x.image);
    else
        build_image(x, image);

    const fs::path& dir = scratch();
    const fs::path work = dir / "work";
    fs::create_directory(work);
    save(work / "img.fds", image);
    static const fs::path home = fs::current_path();
    fs::current_path(work);

    const int unpacked = call(sidepack::run, {"unpack", "img.fds", "d"});
    require(unpacked == 0 || unpacked == 4, "unpack ended other than done or not an image");
    if (unpacked == 0) {
        require_tree(work / "d");
        require(call(sidepack::run, {"pack", "d", "out.fds"}) == 0, "pack refused what unpack wrote");
        require(load(work / "out.fds") == image, "the image did not come back byte for byte");
        const bool some_side = fs::file_size(work / "img.fds") > 16;
        if ((form & convert) && some_side) {
            // Into the other form and back; a container's bytes 5 to 15
            // are lost in a headerless image, and so left out of the check.
            const bool was_headerless = image.size() % side_size == 0 && image.rfind("FDS\x1A", 0) != 0;
            const char* there = was_headerless ? "--fwnes" : "--headerless";
            const char* back = was_headerless ? "--headerless" : "--fwnes";
            if (call(sidepack::run, {"pack", there, "d", "other.fds"}) == 0) {
                require(call(sidepack::run, {"unpack", "other.fds", "e"}) == 0, "a converted image did not unpack");
                require(call(sidepack::run, {"pack", back, "e", "back.fds"}) == 0, "a converted image did not pack");
                std::string expected = image, got(load(work / "back.fds"));
                if (!was_headerless) {
                    expected.replace(5, 11, 11, '\0');
                }
                require(got == expected, "the conversion lost a byte");
            } else {
                require(!was_headerless, "a headerless image would not pack into a container");
            }
        }
    }
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(work)) {
        (void)entry;
        ++entries;
    }
    require(entries <= 6, "something was written beside the directories and images");
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(work, ec);
    return 0;
}
