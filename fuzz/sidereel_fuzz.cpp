// sidereel over a disk image built from the input: the container checks,
// the walk of every side, and the write-out with "-o", into the working
// directory or a base directory.
//
// Input: a form byte (layout below); then, unless the image is raw, the
// number of sides (its value modulo 4), with form bit 4 a side-count byte of
// its own, the 11 header bytes after it, and per side the bytes at its start
// and the bytes at its end, each led by its length in two bytes. The rest of
// a side is zeros, so a walk mostly ends soon, and a short input still
// reaches a side's last blocks (describe() below).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fixtures/diskimage.h"
#include "fuzz/fuzzkit.h"
#include "sidereel/sidereel.h"

namespace fs = std::filesystem;
using namespace kit::fuzz;

namespace {

// Form bits 0-2: the arguments.
enum Args {
    image_only = 0,    // image
    out_here = 1,      // image -o                (side directories in the working directory)
    out_new = 2,       // image -o base           (base made by the run)
    out_existing = 3,  // image -o base           (base already there)
    out_orphan = 4,    // image -o missing/base   (base cannot be made)
    none = 5,          // no arguments
    bad_switch = 6,    // image -O
    too_many = 7,      // image -o base extra
};
constexpr std::uint8_t raw = 0x08;        // the rest of the input is the whole image
constexpr std::uint8_t own_count = 0x10;  // the side-count byte comes from the input
// Bits 5-6: the image as built (0), a byte longer (1), a byte shorter (2), missing (3).
constexpr std::uint8_t relative = 0x80;  // the image is named relative to the working directory

constexpr std::size_t side_size = 65500;

struct Side {
    std::string head;  // the side's first bytes
    std::string tail;  // its last bytes
};

struct Input {
    std::uint8_t form = 0;
    std::string image;       // raw: the whole image
    std::uint8_t sides = 0;  // modulo 4, the number of sides that follow
    std::uint8_t count = 0;  // the side-count byte, with own_count
    std::string header;      // the 11 header bytes after the count
    std::vector<Side> side;
};

void describe(Fields& f, Input& x) {
    f.byte(x.form);
    if (x.form & raw) return f.rest(x.image);
    f.byte(x.sides);
    if (x.form & own_count) f.byte(x.count);
    f.bytes(x.header, 11);
    if (f.reading()) x.side.resize(x.sides % 4);
    for (Side& s : x.side) {
        f.counted(s.head, 2);
        f.counted(s.tail, 2);
    }
}

// Builds into `image`, whose buffer is kept from run to run: a fresh one of
// this size would cost more than the run itself.
void build_image(const Input& x, std::string& image, bool& well_formed) {
    const int sides = static_cast<int>(x.side.size());
    const int count = (x.form & own_count) ? x.count : sides;
    image.assign("FDS\x1A");
    image.push_back(static_cast<char>(count));
    image += x.header;
    image.resize(16, '\0');
    for (const Side& s : x.side) {
        std::size_t start = image.size();
        image += s.head;
        image.resize(start + side_size, '\0');
        const std::size_t tail = std::min(s.tail.size(), side_size);
        image.replace(start + side_size - tail, tail, s.tail, 0, tail);
    }
    int size = (x.form >> 5) & 3;
    if (size == 1) image.push_back('\x55');
    if (size == 2) image.pop_back();
    well_formed = count == sides && size == 0;
}

std::string disk_header(int side) {
    return fixture::disk_header({.manufacturer = 0x01,
                                 .game = "KIT ",
                                 .version = 0x00,
                                 .side = side,
                                 .boot = 0x01,
                                 .permit = {0x61, 0x02, 0x21},
                                 .created = {0x61, 0x11, 0x1A},
                                 .reserved = 0x00});
}

std::string file_header(int number, const std::string& name, int address, int size, int kind) {
    return fixture::file_header(
        {.number = number, .id = number, .name = name, .address = address, .size = size, .kind = kind});
}

std::string file(int number, const std::string& name, const std::string& contents, int kind) {
    return fixture::file({.number = number, .id = number, .name = name, .kind = kind}, contents);
}

// A seed of these sides, the side count theirs.
Input built(std::uint8_t form, std::vector<Side> sides) {
    return {.form = form, .sides = static_cast<std::uint8_t>(sides.size()), .side = std::move(sides)};
}

std::vector<Seed<Input>> seeds() {
    using fixture::bytes;
    std::string names = disk_header(0) + bytes({0x02, 0x04}) + file(0, "KYODAKU-", std::string(32, '\x24'), 2) +
                        file(1, "AB/C\\D:E", bytes({0x4C, 0x00, 0x80}), 0) +
                        file(2, std::string("X\0\0\0\0\0\0\0", 8), "x", 1) + file(3, "TW      ", "", 7);
    std::string carry = disk_header(1) + bytes({0x02, 0x01}) + file_header(0, "CARRIED ", 0x0000, 4, 1);
    std::string next = "\x04\x04" + file(1, "SECOND  ", "ab", 0);
    // A file whose data ends where a disk header just fits, and one that
    // leaves the walk at the side's end with no end code.
    std::string to_fit = file_header(0, "FILLER  ", 0, 65444 - 17, 0) + "\x04";
    std::string to_miss = file_header(0, "FILLER  ", 0, 65445 - 17, 0) + "\x04";
    std::string to_end = file_header(0, "FILLER  ", 0, 65498 - 17, 0) + "\x04";
    return {
        {"list", built(0, {{names, ""}})},
        {"write-here", built(1, {{names, ""}})},
        {"write-base", built(2, {{names, ""}})},
        {"two-sides", built(3, {{carry, ""}, {next, ""}})},
        {"header-fits", built(0, {{to_fit, disk_header(0)}})},
        {"header-misses", built(0, {{to_miss, disk_header(0).substr(0, 55)}})},
        {"overflow", built(1, {{to_end, "\x02\x09"}})},
        {"bad-block", built(0, {{disk_header(0) + "\x05", ""}})},
        {"no-sides", Input{.form = raw, .image = std::string("FDS\x1A\0\0\0\0\0\0\0\0\0\0\0\0", 16)}},
        {"short", Input{.form = raw, .image = "FD"}},
    };
}

// A file name as the write-out forms it: no blank and no path separator
// survives, and it ends in ".BIN" (a repeated name gets a "_2" before it).
bool formed_name(const std::string& name) {
    if (!name.ends_with(".BIN")) return false;
    for (char c : name)
        if (c == ' ' || (c >= '\t' && c <= '\r') || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

// The files a write-out must leave, side directory by side directory, read
// from the image by the block rules: a file header sets the pending name and
// size, a data block that fits in its side is that file, and the pending
// size is cleared per side while the name carries over. On each side the
// first file of a name gets "<stem>.BIN", a later one the first free
// "<stem>_<n>.BIN" from n = 2 on.
std::map<std::string, std::string> expected_tree(const std::string& image) {
    std::map<std::string, std::string> tree;
    const std::size_t sides = static_cast<unsigned char>(image[4]);
    std::string name(8, '\0');
    for (std::size_t s = 0; s < sides; ++s) {
        std::string_view side = std::string_view(image).substr(16 + s * side_size, side_size);
        char directory[16];
        std::snprintf(directory, sizeof directory, "DISK_%02X/", static_cast<unsigned>(s));
        std::set<std::string> written;
        std::size_t size = 0, at = 0;
        while (at < side_size) {
            const auto code = static_cast<unsigned char>(side[at]);
            if (code == 0x01 && at + 56 <= side_size && side.substr(at + 1, 14) == "*NINTENDO-HVC*") {
                at += 56;
            } else if (code == 0x02 && at + 2 <= side_size) {
                at += 2;
            } else if (code == 0x03 && at + 16 <= side_size) {
                name = side.substr(at + 3, 8);
                size = static_cast<unsigned char>(side[at + 13]) | static_cast<unsigned char>(side[at + 14]) << 8;
                at += 16;
            } else if (code == 0x04 && at + 1 + size <= side_size) {
                std::string stem;
                for (char c : name.substr(0, name.find('\0')))
                    stem += c == ' ' || (c >= '\t' && c <= '\r') || c == '/' || c == '\\' || c == ':' ? '_' : c;
                std::string file = stem + ".BIN";
                for (int n = 2; written.contains(file); ++n) file = stem + "_" + std::to_string(n) + ".BIN";
                written.insert(file);
                tree[directory + file] = side.substr(at + 1, size);
                at += 1 + size;
                size = 0;
                name[0] = '\0';
            } else {
                break;
            }
        }
    }
    return tree;
}

// Under `base` the files of `expected_tree`, byte for byte, and no other.
void require_written(const fs::path& base, const std::map<std::string, std::string>& tree) {
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(base))
        if (entry.is_regular_file()) ++files;
    require(files == tree.size(), "not one extracted file per data block");
    for (const auto& [path, bytes] : tree) {
        require(fs::exists(base / path), "a data block's file is missing or misnamed");
        require(load(base / path) == bytes, "an extracted file differs from its data block");
    }
}

// Everything under `base` must be side directories holding such files.
// (A run that stops before the base-directory step leaves no base at all.)
void require_side_tree(const fs::path& base) {
    if (!fs::exists(base)) return;
    for (const auto& side : fs::directory_iterator(base)) {
        std::string name = side.path().filename().string();
        require(side.is_directory() && name.size() == 7 && name.rfind("DISK_", 0) == 0,
                "stray entry beside the side directories");
        for (const auto& file : fs::directory_iterator(side.path()))
            require(file.is_regular_file() && formed_name(file.path().filename().string()),
                    "stray entry in a side directory");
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
    bool well_formed = false;
    static std::string image;
    if (form & raw)
        image.assign(x.image);
    else
        build_image(x, image, well_formed);

    const fs::path& dir = scratch();
    fs::path work = dir / "work";
    fs::create_directory(work);
    bool image_missing = ((form >> 5) & 3) == 3;
    if (!image_missing) save(dir / "image.fds", image);
    std::string image_path = (form & relative) ? "../image.fds" : (dir / "image.fds").string();

    Args form_args = static_cast<Args>(form & 7);
    if (form_args == out_existing) fs::create_directory(dir / "base");
    std::string base = (dir / (form_args == out_orphan ? "missing/base" : "base")).string();
    std::vector<std::string> args;
    switch (form_args) {
    case image_only: args = {image_path}; break;
    case out_here: args = {image_path, "-o"}; break;
    case out_new:
    case out_existing:
    case out_orphan: args = {image_path, "-o", base}; break;
    case none: break;
    case bad_switch: args = {image_path, "-O"}; break;
    case too_many: args = {image_path, "-o", base, "extra"}; break;
    }

    // The run works in `work`; libFuzzer's own relative paths need the start directory.
    static const fs::path home = fs::current_path();
    fs::current_path(work);
    int code = call(sidereel::run, args);
    require(fs::equivalent(fs::current_path(), work), "the run left the working directory changed");
    fs::current_path(home);

    require(code >= -1 && code <= 6, "exit code outside -1 to 6");
    bool writes = form_args == out_here || form_args == out_new || form_args == out_existing;
    if (well_formed && !image_missing && (writes || form_args == image_only))
        require(code == 0, "a well-formed image did not list with exit 0");
    if (well_formed && !image_missing && form_args == out_orphan)
        require(code == 6, "files that could not be written did not end with exit 6");
    if (form_args == out_here)
        require_side_tree(work);
    else
        require(fs::is_empty(work), "something was written outside the base directory");
    if (form_args == out_new || form_args == out_existing) require_side_tree(dir / "base");
    // Nothing here makes a write-out fail, so a finished run wrote them all.
    if (code == 0 && writes) require_written(form_args == out_here ? work : dir / "base", expected_tree(image));
    if (form_args != out_new && form_args != out_existing)
        require(!fs::exists(dir / "base"), "a base directory that was not asked for");
    require(!fs::exists(dir / "missing"), "a base directory's missing parent was made");

    std::error_code ec;
    fs::remove_all(work, ec);
    fs::remove_all(dir / "base", ec);
    fs::remove(dir / "image.fds", ec);
    return 0;
}
