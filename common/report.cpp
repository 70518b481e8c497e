#include "common/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string_view>

namespace kit {

namespace {

// `ends_line`: whether what came before ends in a line break.
void put_cause(std::FILE* err, int errnum, bool ends_line) {
    if (errnum == no_cause) {
        // perror's "Success" would read as if something had gone well.
        if (!ends_line) std::fputc('\n', err);
        return;
    }
    std::fputs(": ", err);
    std::fputs(std::strerror(errnum), err);
    std::fputc('\n', err);
}

}  // namespace

void report(std::FILE* err, std::string_view message, int errnum) {
    std::fwrite(message.data(), 1, message.size(), err);
    put_cause(err, errnum, message.ends_with('\n'));
}

// errno is read for the argument, before the writes can change it.
void report(std::FILE* err, std::string_view message) { report(err, message, errno); }

void reportf(std::FILE* err, int errnum, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(err, format, args);
    va_end(args);
    // Whether the text ends in a line break, from the format's end: every
    // caller's placeholders stand before it.
    put_cause(err, errnum, std::string_view(format).ends_with('\n'));
}

}  // namespace kit
