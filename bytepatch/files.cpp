// Whole files in and out, and the messages of their failures.

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <filesystem>
#include <system_error>

#include "bytepatch/forms.h"
#include "bytepatch/steps.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/programreport.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/samefile.h"

namespace bytepatch {

// Returns the exit code as well as printing, so that a caller can report and leave in a single
// return statement.
int failed_open(Console c, const char* path) {
    kit::report_cannot(c.err, "bytepatch", "open", path);
    return kit::exit_code(Exit::open_failed);
}

// Shares its exit code with failed_open, so only the message on c.err tells a failed read from a
// failed open.
int failed_read(Console c, const char* path) {
    kit::report_cannot(c.err, "bytepatch", "read", path);
    return kit::exit_code(Exit::open_failed);
}

int failed_write(Console c, const char* path) {
    kit::report_cannot(c.err, "bytepatch", "write", path);
    return kit::exit_code(Exit::write_failed);
}

// The variable arguments travel on as a va_list, so each one must match its conversion in the
// format exactly; that is why callers cast 64-bit values to unsigned long long.
int refuse(Console c, Exit code, const char* path, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    kit::report_refusal(c.err, "bytepatch", path, format, args);
    va_end(args);
    return kit::exit_code(code);
}

// Gives the offset twice, in decimal and in hex: 16 shows as "16 (0x10)".
int damaged(Console c, const char* patch, const Damage& d) {
    return refuse(c, Exit::damaged, patch, "damaged at offset %llu (0x%llX): %s",
                  static_cast<unsigned long long>(d.offset), static_cast<unsigned long long>(d.offset), d.what.c_str());
}

// Appends to `bytes` instead of replacing its content, so the size limit is counted from `start`
// and not from the buffer's beginning. On failure the buffer may keep what was read so far, so a
// caller must not use it then. Callers such as show_patch take a nonzero result as failure.
int read_whole(Console c, const char* path, Bytes& bytes) {
    kit::OwnedFile file(kit::open_file(path, "rb"));
    if (!file) return failed_open(c, path);
    const std::size_t start = bytes.size();
    // Its size, where it tells one, only to take the memory once.
    std::error_code ec;
    const std::uintmax_t hint = std::filesystem::file_size(path, ec);
    // The extra byte lets the final read ask for more than the file has left, so it comes back
    // short and ends the loop without growing the buffer. A 10-byte file read into an empty buffer
    // has room for at least 11: the step asks for 11, gets 10 and stops.
    if (!ec && hint <= size_limit) bytes.reserve(start + static_cast<std::size_t>(hint) + 1);
    // An errno left over from earlier calls, such as the size query, would otherwise still stand
    // after the reads.
    errno = 0;
    for (;;) {
        // Read in steps, so that the file's size is never trusted ahead.
        const std::size_t at = bytes.size();
        // Tested before each further step, so a file that is longer than its size said, or keeps
        // growing, is read at most one step of 1 MiB past the limit.
        if (at - start > size_limit)
            return refuse(c, Exit::open_failed, path, "longer than the %llu bytes that bytepatch holds",
                          static_cast<unsigned long long>(size_limit));
        // Into the memory the size took, so that the last step does not
        // grow the buffer to twice the file.
        const std::size_t room = bytes.capacity() - at;
        const std::size_t step = room == 0 ? std::size_t(1) << 20 : std::min(room, std::size_t(1) << 20);
        bytes.resize(at + step);
        const std::size_t got = std::fread(bytes.data() + at, 1, step, file.get());
        // Drops the part of the step that was not filled. Shrinking a vector keeps its capacity,
        // so the next step finds its room again.
        bytes.resize(at + got);
        // A short count means either the end of the file or an error, and ferror below tells
        // which.
        if (got < step) break;
    }
    if (std::ferror(file.get())) return failed_read(c, path);
    if (!file.close()) return failed_read(c, path);
    // The loop's own test runs only before another step; a short last step that crosses the limit
    // is caught here.
    if (bytes.size() - start > size_limit)
        return refuse(c, Exit::open_failed, path, "longer than the %llu bytes that bytepatch holds",
                      static_cast<unsigned long long>(size_limit));
    return kit::exit_code(Exit::finished);
}

// Writes the parts one after another, so a header and a body need not be joined in memory first.
// The commit comes last: a failed open or write returns before it.
int write_whole(Console c, const char* path, std::initializer_list<View> parts) {
    kit::ReplaceFile output;
    std::FILE* out = output.open(path);
    if (!out) return failed_write(c, path);
    errno = 0;
    // An empty part is skipped because its data pointer may be null, which fwrite need not accept.
    for (View part : parts)
        if (!part.empty() && std::fwrite(part.data(), 1, part.size(), out) != part.size()) return failed_write(c, path);
    if (!output.commit()) return failed_write(c, path);
    return kit::exit_code(Exit::finished);
}

// Has to run before the output is written. It stops at the first input that is the same file, and
// gives the finished code when none is.
int refuse_same(Console c, const char* output, std::initializer_list<const char*> inputs) {
    for (const char* input : inputs)
        if (kit::same_file(output, input)) {
            std::fprintf(c.err, "bytepatch: %s is also the input %s: refusing to write over it\n", output, input);
            return kit::exit_code(Exit::open_failed);
        }
    return kit::exit_code(Exit::finished);
}

// Returns nullptr for ImageForm::other, so a caller must test the result before printing it.
const char* form_name(View image) {
    switch (form_of(image)) {
    case ImageForm::fds_header: return "the FDS image with its 16-byte fwNES header";
    case ImageForm::fds_bare: return "the FDS image without its 16-byte header";
    case ImageForm::ines_header:
        // The trainer shows only in the head's size: 16 + 512 = 528 is more than 16. A ROM that
        // ends inside its trainer gets a head size of 0 and is named with the header alone.
        return ines_head_size(image) > kit::ines_header_size
                   ? "the iNES ROM with its 16-byte header and 512-byte trainer"
                   : "the iNES ROM with its 16-byte header";
    case ImageForm::other: break;
    }
    return nullptr;
}

}  // namespace bytepatch
