/*
 * Writes error reports: each form puts out its message, then put_cause adds the system's text and
 * the line feed.
 */
#include "common/report.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

namespace kit {

namespace {

void put_cause(std::FILE* err, int errnum) {
    std::fputs(": ", err);
    std::fputs(std::strerror(errnum), err);
    std::fputc('\n', err);
}

}  // namespace

void report(std::FILE* err, std::string_view message, int errnum) {
    std::fwrite(message.data(), 1, message.size(), err);
    put_cause(err, errnum);
}

// errno is read for the argument, before the writes can change it.
void report(std::FILE* err, std::string_view message) { report(err, message, errno); }

void reportf(std::FILE* err, int errnum, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vfprintf(err, format, args);
    va_end(args);
    put_cause(err, errnum);
}

}  // namespace kit
