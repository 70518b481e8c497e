#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/closefile.h"
#include "common/cspace.h"
#include "common/failure.h"
#include "common/pathname.h"
#include "common/report.h"
#include "sidereel/runstate.h"

namespace fs = std::filesystem;

namespace sidereel {

namespace {

// One level, as mkdir does it: a directory that is already there counts as
// a failure too, since changing into it has just failed.
bool make_directory(const char* path, std::error_code& ec) {
    if (fs::create_directory(kit::native_path(path), ec)) return true;
    if (!ec) ec = std::make_error_code(std::errc::file_exists);
    return false;
}

bool is_separator(unsigned char c) { return c == '/' || c == '\\' || c == ':'; }

// How a written name is remembered: Windows' file names ignore the case of
// letters, so there two names apart only in case are one file.
std::string name_key(std::string name) {
#ifdef _WIN32
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
#endif
    return name;
}

// "%s.BIN", or for a name already written on this side the first free
// "%s_%i.BIN" from 2 on.
std::string unused_file_name(RunState& s) {
    std::string stem = file_stem(std::string_view(s.pending_name.data(), name_size));
    std::string name = stem + ".BIN";
    if (!s.written.contains(name_key(name))) return name;
    // Names are only ever added within a side, so the first free suffix of
    // a stem never moves back and the search can resume where it stopped.
    int& next = s.next_suffix.try_emplace(name_key(stem), 2).first->second;
    do {
        name = stem + '_' + std::to_string(next++) + ".BIN";
    } while (s.written.contains(name_key(name)));
    return name;
}

// A written file that did not come out whole ends the run: the image is
// closed and nothing more is printed.
Status abandon_run(RunState& s, int errnum) {
    kit::report(s.err, "Ouch, error while closing out file\n", errnum);
    kit::report(s.err, "Aborting program\n", errnum);
    std::FILE* image = s.image;
    s.image = nullptr;
    if (std::fclose(image) != 0) {
        int closing = errno;
        kit::report(s.err, "Ouch, error while closing in file too\n", closing);
        kit::report(s.err, "Something's wrong\n", closing);
    }
    return Status::abort_run;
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
void give_up(RunState& s) {
    s.write_out = false;
    s.gave_up = true;
}

// Changes the working directory, and remembers that the run did.
void change_directory(RunState& s, const char* path, std::error_code& ec) {
    fs::current_path(kit::native_path(path), ec);
    if (!ec) s.moved = true;
}

}  // namespace

std::string file_stem(std::string_view name) {
    std::string stem;
    for (char c : name.substr(0, name_size)) {
        if (c == '\0') break;
        auto byte = static_cast<unsigned char>(c);
        stem.push_back(kit::is_c_space(byte) || is_separator(byte) ? '_' : c);
    }
#ifdef _WIN32
    stem = windows_file_stem(std::move(stem));
#endif
    return stem;
}

std::string windows_file_stem(std::string stem) {
    for (char& c : stem) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
    }
    // The superscript digits are those of the usual ANSI code page, 1252.
    static constexpr std::string_view devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    static constexpr std::string_view numbered = "123456789\xB9\xB2\xB3";
    std::string word = stem.substr(0, stem.find('.'));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool device = std::find(std::begin(devices), std::end(devices), word) != std::end(devices) ||
                  (word.size() == 4 && (word.starts_with("COM") || word.starts_with("LPT")) &&
                   numbered.find(word[3]) != std::string_view::npos);
    if (device) stem.insert(word.size(), 1, '_');
    return stem;
}

void enter_base_directory(RunState& s, const char* path) {
    KeepErrno keep;
    std::error_code ec;
    change_directory(s, path, ec);
    if (!ec) return;
    if (!make_directory(path, ec)) {
        give_up(s);
        kit::report(s.err, "Could not create base directory.  Cannot write files.\n", ec.value());
        return;
    }
    change_directory(s, path, ec);
    if (ec) {
        give_up(s);
        kit::report(s.err, "Could not switch to base directory. Cannot write files.\n", ec.value());
    }
}

void enter_side_directory(RunState& s) {
    KeepErrno keep;
    std::error_code ec;
    if (s.side_directory) {
        change_directory(s, "..", ec);
        // This side's directory is still entered or made from where the run
        // is, but nothing will be written into it.
        if (ec) {
            give_up(s);
            kit::report(s.err, "Error coming out of directory.  Cannot write files.\n", ec.value());
        }
    }
    char name[16];
    std::snprintf(name, sizeof name, "DISK_%02X", static_cast<unsigned>(s.side_index));
    change_directory(s, name, ec);
    bool entered = !ec;
    if (!entered && make_directory(name, ec)) {
        change_directory(s, name, ec);
        entered = !ec;
    }
    if (!entered) {
        give_up(s);
        kit::reportf(s.err, ec.value(), "Cannot create directory %s!  Cannot write files.\n", name);
    }
    s.side_directory = true;
    s.written.clear();
    s.next_suffix.clear();
}

Status write_file(RunState& s, const unsigned char* bytes) {
    std::fprintf(s.out, "Printing file from disk %i...\n", s.side_index);
    std::string name = unused_file_name(s);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) {
        int errnum = errno;
        give_up(s);
        kit::reportf(s.err, errnum, "Could not open %s for writing!\n", name.c_str());
        std::fputs("Cancelling all file write-outs!\n", s.out);
        return Status::carry_on;
    }
    // A short write or a failed stream is as fatal as a failed close: either
    // way the file on disk is not what the image holds.
    errno = 0;
    bool whole = std::fwrite(bytes, 1, s.pending_size, file) == s.pending_size && !std::ferror(file);
    int errnum = whole ? 0 : kit::failure_cause();
    if (!kit::close_written(file)) {
        if (whole) errnum = errno;
        whole = false;
    }
    if (!whole) return abandon_run(s, errnum);
    std::fprintf(s.out, "File write to %s successful!\n", name.c_str());
    s.written.insert(name_key(std::move(name)));
    return Status::carry_on;
}

}  // namespace sidereel
