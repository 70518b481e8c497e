// Whole files in and out, and the messages of a failed open, read or write.

#include <cerrno>
#include <cstdarg>
#include <string>

#include "common/failure.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/textwriter.h"
#include "textpack/steps.h"

namespace textpack {

// Like the two functions after it, this reports the cause of the last failure, so call it before
// anything else can change that cause. It returns the exit code for the caller to pass on.
int failed_open(Console c, const char* path) {
    kit::reportf(c.err, kit::failure_cause(), "textpack: cannot open %s", path);
    return kit::exit_code(Exit::open_failed);
}

// A failed read shares the exit code of a failed open; only the message tells them apart.
int failed_read(Console c, const char* path) {
    kit::reportf(c.err, kit::failure_cause(), "textpack: cannot read %s", path);
    return kit::exit_code(Exit::open_failed);
}

int failed_write(Console c, const char* path) {
    kit::reportf(c.err, kit::failure_cause(), "textpack: cannot write %s", path);
    return kit::exit_code(Exit::write_failed);
}

// Returns `code` so that a caller can refuse and return in one statement. The arguments must match
// the printf format; text from outside goes in through %s, never as the format.
int refuse(Console c, Exit code, const char* path, const char* format, ...) {
    std::fprintf(c.err, "textpack: %s: ", path);
    std::va_list args;
    va_start(args, format);
    std::vfprintf(c.err, format, args);
    va_end(args);
    std::fputc('\n', c.err);
    return kit::exit_code(code);
}

// Replaces what `bytes` held. Callers take any nonzero result as failure and return it.
int read_whole(Console c, const char* path, Bytes& bytes) {
    kit::OwnedFile file(kit::open_file(path, "rb"));
    if (!file) return failed_open(c, path);
    bytes.clear();
    if (const int cause = kit::read_rest(file.get(), bytes)) {
        // read_rest hands the cause back as its result, so it is put into errno, where the report
        // looks for it.
        errno = cause;
        return failed_read(c, path);
    }
    if (!file.close()) return failed_read(c, path);
    return kit::exit_code(Exit::finished);
}

// The commit comes last, reached only once every byte has been accepted; each earlier failure
// returns without it.
int write_whole(Console c, const char* path, std::string_view bytes) {
    kit::ReplaceFile output;
    std::FILE* out = output.open(path);
    if (!out) return failed_write(c, path);
    // Clears an older error, so that a short write that sets no errno is not reported with a stale
    // cause.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) return failed_write(c, path);
    if (!output.commit()) return failed_write(c, path);
    return kit::exit_code(Exit::finished);
}

// As write_whole, but through a TextWriter. The FILE stays with `output`, and the writer must be
// released, with its result checked, before the commit.
int write_text(Console c, const char* path, std::string_view text) {
    kit::ReplaceFile output;
    std::FILE* out = output.open(path);
    if (!out) return failed_write(c, path);
    kit::TextWriter writer(out, kit::TextWriter::Owner::caller);
    writer.write(text);
    if (!writer.release()) return failed_write(c, path);
    if (!output.commit()) return failed_write(c, path);
    return kit::exit_code(Exit::finished);
}

// The dollar sign, at most 16 digits and the closing null take 18 bytes, so 24 are enough. 255
// gives $FF.
std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "$%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace textpack
