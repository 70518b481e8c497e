#include "report.h"

#include <cerrno>
#include <cstring>

namespace kit {

void report(std::FILE* err, std::string_view message, int errnum) {
    std::fwrite(message.data(), 1, message.size(), err);
    std::fputs(": ", err);
    std::fputs(std::strerror(errnum), err);
    std::fputc('\n', err);
}

void report(std::FILE* err, std::string_view message) { report(err, message, errno); }

}  // namespace kit
