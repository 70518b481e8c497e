/*
 * Writes error lines that end in errno's cause or in a reason the caller formats.
 */
#include "common/programreport.h"

#include "common/failure.h"
#include "common/report.h"

namespace kit {

void report_cannot(std::FILE* err, const char* program, const char* verb, const char* path) {
    reportf(err, failure_cause(), "%s: cannot %s %s", program, verb, path);
}

void report_refusal(std::FILE* err, const char* program, const char* path, const char* format, std::va_list args) {
    std::fprintf(err, "%s: %s: ", program, path);
    // Uses up `args`, so the caller must not read them again before va_end.
    std::vfprintf(err, format, args);
    std::fputc('\n', err);
}

}  // namespace kit
