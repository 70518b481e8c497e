// unpack: the image's sides one at a time, each file's bytes into a file of
// its own, and the manifest of everything else written as the sides go.

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/closefile.h"
#include "common/commandline.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/pathname.h"
#include "common/programreport.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/textwriter.h"
#include "fdsdisk/layout.h"
#include "fdsdisk/names.h"
#include "fdsdisk/walk.h"
#include "sidepack/steps.h"

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace sidepack {

namespace {

using Bytes = std::span<const unsigned char>;

// Writes `bytes` as the file `path`; false, with errno, when it did not come
// out whole.
bool write_file(const std::string& path, Bytes bytes) {
    std::FILE* file = kit::open_file(path.c_str(), "wb");
    if (!file) return false;
    errno = 0;
    kit::FirstFailure failure;
    // The close runs even after a short write, so the stream is not leaked. errno is set again at
    // the end because the close may have changed it.
    failure.check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    failure.check(kit::close_written(file));
    if (failure.failed()) errno = failure.cause();
    return !failure.failed();
}

// Follows the table in fdsdisk, in its order: a text field becomes a string, any other single byte
// a number, anything longer hex text. The side must have its disk header, which unpack_side learns
// from walk.info.
json info_json(Bytes side) {
    json info = json::object();
    for (const auto& f : fdsdisk::info_fields) {
        Bytes field = side.subspan(f.offset, f.size);
        if (f.text)
            info[f.name] = byte_text(field);
        else if (f.size == 1)
            info[f.name] = field[0];
        else
            info[f.name] = hex_text(field);
    }
    return info;
}

// f.at is the offset of the file's header block in the side. `data` is a path relative to the
// output directory, so the manifest still holds when that directory is moved.
json file_json(Bytes side, const fdsdisk::FileBlocks& f, const std::string& data) {
    const unsigned char* h = &side[f.at];
    json file = json::object();
    file["number"] = h[fdsdisk::file_number_offset];
    file["id"] = h[fdsdisk::file_id_offset];
    file["name"] = byte_text(Bytes(h + fdsdisk::name_offset, fdsdisk::name_size));
    file["address"] = address_text(fdsdisk::word_at(h + fdsdisk::address_offset));
    file["size"] = f.size;
    file["type"] = h[fdsdisk::kind_offset];
    file["data"] = data;
    return file;
}

// One object serves one run. check_form sets form_ and sides_, which unpack_side needs to find a
// side, and make_directory comes before anything is written. Each step returns an exit code, and
// its caller passes on whatever is not zero.
class Unpack {
public:
    Unpack(const char* image, const char* dir, Console console) : image_(image), dir_(dir), c_(console) {}
    int run();

private:
    int failed_write(const std::string& path) {
        kit::report_cannot(c_.err, "sidepack", "write", path.c_str());
        return kit::exit_code(Exit::write_failed);
    }
    int read_failed() {
        kit::report_cannot(c_.err, "sidepack", "read", image_);
        return kit::exit_code(Exit::open_failed);
    }
    int not_an_image(const char* why) {
        std::fprintf(c_.err, "sidepack: %s: %s\n", image_, why);
        return kit::exit_code(Exit::not_an_image);
    }
    int check_form();
    int make_directory();
    int new_directory(const std::string& path);
    int unpack_side(std::size_t index, json& entry);

    const char* image_;
    std::string dir_;
    Console c_;
    kit::OwnedFile file_;
    // The writer ends before the file it writes, which a failed run discards.
    kit::ReplaceFile manifest_file_;
    std::optional<kit::TextWriter> manifest_;
    std::string manifest_path_;
    Form form_ = Form::fwnes;
    std::array<unsigned char, fdsdisk::header_size> head_{};
    std::size_t sides_ = 0;
    std::size_t files_ = 0;
    // One buffer for all sides: each read overwrites the side before, so no span into it may be
    // kept past its own unpack_side call.
    std::vector<unsigned char> side_ = std::vector<unsigned char>(fdsdisk::side_size);
};

// Judges the image by its size, measured by seeking to the end, and by its first bytes. It runs
// before any directory is made, so a refused image leaves nothing behind.
int Unpack::check_form() {
    if (std::fseek(file_.get(), 0, SEEK_END) != 0) return read_failed();
    const long end = std::ftell(file_.get());
    if (end < 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0) return read_failed();
    const auto size = static_cast<std::uint64_t>(end);
    errno = 0;
    const std::size_t got = std::fread(head_.data(), 1, head_.size(), file_.get());
    // Fewer bytes than asked for are no error here: a very short file goes to classify with just
    // the bytes that were read.
    if (std::ferror(file_.get())) return read_failed();
    switch (fdsdisk::classify(Bytes(head_.data(), got), size)) {
    case fdsdisk::Form::fwnes:
        sides_ = got > fdsdisk::side_count_offset ? head_[fdsdisk::side_count_offset] : 0;
        // The size must match exactly: a count of 2 needs 16 + 2 * 65500 = 131016 bytes. A count
        // of 0 passes with the header alone.
        if (got <= fdsdisk::side_count_offset || size != fdsdisk::header_size + sides_ * fdsdisk::side_size)
            return not_an_image("the size is not 16 bytes and 65500 for each side the container counts");
        form_ = Form::fwnes;
        return kit::exit_code(Exit::finished);
    case fdsdisk::Form::headerless:
        // No header counts them, so there may be more than 255.
        sides_ = size / fdsdisk::side_size;
        form_ = Form::headerless;
        return kit::exit_code(Exit::finished);
    case fdsdisk::Form::cut_sides: return not_an_image("begins as a side does, but is no whole number of sides");
    case fdsdisk::Form::unknown: break;
    }
    return not_an_image("neither an fwNES container nor a headerless image");
}

// The directory must be new or empty: every name in it is then one that
// this run chose, and no file of another disk can pass for one of this one.
int Unpack::make_directory() {
    const fs::path dir = kit::native_path(dir_);
    std::error_code ec;
    if (fs::is_directory(dir, ec)) {
        // is_empty also returns false when it fails, but then with ec set; an ec still clear means
        // that the directory has something in it.
        if (!fs::is_empty(dir, ec) || ec) {
            if (!ec) ec = std::make_error_code(std::errc::directory_not_empty);
            kit::reportf(c_.err, ec.value(), "sidepack: %s must be a new or empty directory", dir_.c_str());
            return kit::exit_code(Exit::write_failed);
        }
        return kit::exit_code(Exit::finished);
    }
    return new_directory(dir_);
}

int Unpack::new_directory(const std::string& path) {
    std::error_code ec;
    if (!fs::create_directory(kit::native_path(path), ec)) {
        // create_directory returns false without an error when the directory is already there, so
        // that case is given a code to report.
        if (!ec) ec = std::make_error_code(std::errc::file_exists);
        kit::reportf(c_.err, ec.value(), "sidepack: cannot make the directory %s", path.c_str());
        return kit::exit_code(Exit::write_failed);
    }
    return kit::exit_code(Exit::finished);
}

int Unpack::unpack_side(std::size_t index, json& entry) {
    // Side 1 starts at 16 + 65500 = 65516 in a container, and at 65500 in a headerless image.
    const long offset =
        static_cast<long>((form_ == Form::fwnes ? fdsdisk::header_size : 0) + index * fdsdisk::side_size);
    errno = 0;
    if (std::fseek(file_.get(), offset, SEEK_SET) != 0 ||
        std::fread(side_.data(), 1, side_.size(), file_.get()) != side_.size())
        return read_failed();
    const Bytes side(side_);
    const fdsdisk::SideWalk walk = fdsdisk::walk_side(side);

    const std::string directory = fdsdisk::side_directory_name(index);
    const std::string path = dir_ + "/" + directory;
    if (int failed = new_directory(path)) return failed;

    entry = json::object();
    entry["info"] = walk.info ? info_json(side) : json(nullptr);
    // The count is the byte after the amount block's code, and that block follows the disk header.
    // Without the block the manifest says null, which keeps it apart from a count of 0.
    entry["file_amount"] = walk.amount ? json(side[fdsdisk::disk_header_size + 1]) : json(nullptr);
    // The first `shown` files found go to files and the others to hidden_files: with a count of 3
    // and 5 files found, the last two are hidden. Without an amount block every file is hidden.
    const std::size_t shown = walk.amount ? side[fdsdisk::disk_header_size + 1] : 0;
    json files = json::array(), hidden = json::array();
    // As sidereel names a file again on its side, here whatever the
    // letters' case.
    fdsdisk::SideFileNames names(true);
    for (const auto& f : walk.files) {
        const std::string file = names.take(fdsdisk::portable_file_stem(
            std::string_view(reinterpret_cast<const char*>(&side[f.at + fdsdisk::name_offset]), fdsdisk::name_size)));
        // The data block follows the file header, and its first byte is the block's code, hence
        // the 1 skipped before the data.
        if (!write_file(path + "/" + file, side.subspan(f.at + fdsdisk::file_header_size + 1, f.size)))
            return failed_write(path + "/" + file);
        (files.size() < shown ? files : hidden).push_back(file_json(side, f, directory + "/" + file));
        ++files_;
    }
    entry["files"] = std::move(files);
    entry["hidden_files"] = std::move(hidden);
    // What follows the walked blocks is kept without its trailing zeros. If it starts at 40000 and
    // its last nonzero byte is at 40009, rest_end becomes 40010 and 10 bytes are written. If it is
    // all zeros, rest_end comes down to walk.rest and no file is made.
    std::size_t rest_end = side.size();
    while (rest_end > walk.rest && side[rest_end - 1] == 0) --rest_end;
    if (rest_end > walk.rest) {
        const std::string rest = directory + "/" + std::string(rest_name);
        if (!write_file(dir_ + "/" + rest, side.subspan(walk.rest, rest_end - walk.rest)))
            return failed_write(dir_ + "/" + rest);
        entry["rest"] = rest;
    } else {
        entry["rest"] = nullptr;
    }
    return kit::exit_code(Exit::finished);
}

int Unpack::run() {
    file_ = kit::OwnedFile(kit::open_file(image_, "rb"));
    if (!file_) {
        kit::report_cannot(c_.err, "sidepack", "open", image_);
        return kit::exit_code(Exit::open_failed);
    }
    if (int failed = check_form()) return failed;
    if (int failed = make_directory()) return failed;

    // The manifest goes out side by side, as the sides are read, written
    // whole or not at all: a directory without disk.json is plainly no
    // finished unpack.
    manifest_path_ = dir_ + "/" + std::string(manifest_name);
    std::FILE* manifest = manifest_file_.open(manifest_path_.c_str());
    if (!manifest) return failed_write(manifest_path_);
    manifest_.emplace(manifest, kit::TextWriter::Owner::caller);
    json head = json::object();
    head["form"] = form_ == Form::fwnes ? "fwnes" : "headerless";
    head["container"] =
        form_ == Form::fwnes ? json(hex_text(Bytes(head_).subspan(fdsdisk::side_count_offset + 1))) : json(nullptr);
    head["sides"] = json::array();
    // The head as the whole would print it, up to the sides' array.
    std::string text = head.dump(2, ' ', true);
    // With an empty array the dump ends in "[]", a line break and "}". These four characters are
    // cut so that the sides can be written in their place.
    text.resize(text.size() - std::string_view("[]\n}").size());
    manifest_->write(text + (sides_ == 0 ? "[]" : "["));
    for (std::size_t s = 0; s < sides_; ++s) {
        json side;
        if (int failed = unpack_side(s, side)) return failed;
        // Each side indented as an element of the array.
        text = side.dump(2, ' ', true);
        std::string indented = (s == 0 ? "\n    " : ",\n    ");
        // A line break inside a JSON string is escaped in the dump, so each one met here is layout
        // and takes the four extra spaces.
        for (char ch : text) {
            indented.push_back(ch);
            if (ch == '\n') indented += "    ";
        }
        manifest_->write(indented);
    }
    manifest_->write(sides_ == 0 ? "\n}\n" : "\n  ]\n}\n");

    // The commit comes last, after the image's close and the writer's release have both succeeded;
    // any earlier failure returns without it.
    if (!file_.close()) return read_failed();
    if (!manifest_->release() || !manifest_file_.commit()) return failed_write(manifest_path_);
    std::fprintf(c_.out, "Unpacked %zu side%s and %zu file%s into %s\n", sides_, sides_ == 1 ? "" : "s", files_,
                 files_ == 1 ? "" : "s", dir_.c_str());
    return kit::exit_code(Exit::finished);
}

}  // namespace

int unpack(const char* image, const char* dir, Console console) { return Unpack(image, dir, console).run(); }

}  // namespace sidepack
