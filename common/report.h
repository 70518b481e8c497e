#pragma once

#include <cstdio>
#include <string_view>

namespace kit {

// A report in the perror manner: the message, ": ", the system's text for
// errnum, a line feed. The message usually ends in a line break of its own.
void report(std::FILE* err, std::string_view message, int errnum);

// The same with the errno of the moment.
void report(std::FILE* err, std::string_view message);

// The same with a message made by a printf format, which the compiler checks
// against its arguments; the message is written whole, at any length. The
// cause comes before the format, as the arguments must follow it.
[[gnu::format(printf, 3, 4)]] void reportf(std::FILE* err, int errnum, const char* format, ...);

}  // namespace kit
