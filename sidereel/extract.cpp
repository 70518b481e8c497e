#include "sidereel/extract.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

#include "common/closefile.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/pathname.h"
#include "common/report.h"

namespace fs = std::filesystem;

namespace sidereel {

namespace {

// One level, as mkdir does it: a directory that is already there counts as
// a failure too, since changing into it has just failed.
bool make_directory(const fs::path& path, std::error_code& ec) {
    if (fs::create_directory(path, ec)) return true;
    if (!ec) ec = std::make_error_code(std::errc::file_exists);
    return false;
}

// A file name made of a disk's bytes, as the kit's open takes a name. The
// bytes are no text of the system's: on Windows each is read as code page
// 1252, the usual ANSI one, whatever the system's, so that every byte is
// one character, two names stay two files, and a file is where an ANSI
// build put it.
std::string name_to_open(const std::string& name) {
#ifdef _WIN32
    if (name.empty()) return name;
    const int size = static_cast<int>(name.size());
    const int wide = MultiByteToWideChar(1252, 0, name.data(), size, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(1252, 0, name.data(), size, text.data(), wide);
    return kit::name_of(fs::path(std::move(text)));
#else
    return name;
#endif
}

// The directory steps report through their error codes. A call they get
// past (no directory yet to change into) must not leave its errno behind
// for a later report of the run, which would then blame it.
class KeepErrno {
public:
    KeepErrno() = default;
    KeepErrno(const KeepErrno&) = delete;
    KeepErrno& operator=(const KeepErrno&) = delete;
    ~KeepErrno() { errno = saved_; }

private:
    int saved_ = errno;
};

// Turns the write-out switch off for the rest of the run, and the run's
// success with it.
void give_up(Extraction& x) {
    x.write_out = false;
    x.gave_up = true;
}

// Changes the working directory, and remembers that the run did.
void change_directory(Extraction& x, const fs::path& path, std::error_code& ec) {
    fs::current_path(path, ec);
    if (!ec) x.moved = true;
}

}  // namespace

// Going back can only fail once everything asked for is done or given up,
// so a failure is not the run's.
Extraction::Extraction(std::FILE* out_stream, std::FILE* err_stream, bool on)
    : out(out_stream), err(err_stream), write_out(on) {
    std::error_code ec;
    if (on) home = fs::current_path(ec);
}

Extraction::~Extraction() {
    std::error_code ec;
    if (moved && !home.empty()) fs::current_path(home, ec);
}

std::string file_stem(std::string_view name) {
    std::string stem = fdsdisk::file_stem(name);
#ifdef _WIN32
    stem = fdsdisk::windows_file_stem(std::move(stem));
#endif
    return stem;
}

void enter_base_directory(Extraction& x, const char* path) {
    KeepErrno keep;
    const fs::path base = kit::native_path(path);
    std::error_code ec;
    change_directory(x, base, ec);
    if (!ec) return;
    if (!make_directory(base, ec)) {
        give_up(x);
        kit::report(x.err, "Could not create base directory.  Cannot write files.\n", ec.value());
        return;
    }
    change_directory(x, base, ec);
    if (ec) {
        give_up(x);
        kit::report(x.err, "Could not switch to base directory. Cannot write files.\n", ec.value());
    }
}

void enter_side_directory(Extraction& x, int side) {
    if (!x.write_out) return;
    KeepErrno keep;
    std::error_code ec;
    if (x.side_directory) {
        change_directory(x, kit::native_path(".."), ec);
        // This side's directory is still entered or made from where the run
        // is, but nothing will be written into it.
        if (ec) {
            give_up(x);
            kit::report(x.err, "Error coming out of directory.  Cannot write files.\n", ec.value());
        }
    }
    const std::string name = fdsdisk::side_directory_name(static_cast<std::size_t>(side));
    const fs::path directory = kit::native_path(name);
    change_directory(x, directory, ec);
    bool entered = !ec;
    if (!entered && make_directory(directory, ec)) {
        change_directory(x, directory, ec);
        entered = !ec;
    }
    if (!entered) {
        give_up(x);
        kit::reportf(x.err, ec.value(), "Cannot create directory %s!  Cannot write files.\n", name.c_str());
    }
    x.side_directory = true;
    x.names.clear();
}

Status write_file(Extraction& x, const Side& side, const unsigned char* bytes) {
    if (!x.write_out) return Status::carry_on;
    std::fprintf(x.out, "Printing file from disk %i...\n", side.index);
    const std::string name = x.names.take(file_stem(std::string_view(side.pending_name.data(), fdsdisk::name_size)));
    std::FILE* file = kit::open_file(name_to_open(name).c_str(), "wb");
    if (!file) {
        int errnum = errno;
        give_up(x);
        kit::reportf(x.err, errnum, "Could not open %s for writing!\n", name.c_str());
        std::fputs("Cancelling all file write-outs!\n", x.out);
        return Status::carry_on;
    }
    // A short write is as fatal as a failed close: either way the file on
    // disk is not what the image holds. The run's caller closes the image.
    errno = 0;
    kit::FirstFailure failure;
    failure.check(std::fwrite(bytes, 1, side.pending_size, file) == side.pending_size);
    failure.check(kit::close_written(file));
    if (failure.failed()) {
        kit::report(x.err, "Ouch, error while closing out file\n", failure.cause());
        kit::report(x.err, "Aborting program\n", failure.cause());
        return Status::abort_run;
    }
    std::fprintf(x.out, "File write to %s successful!\n", name.c_str());
    return Status::carry_on;
}

}  // namespace sidereel
