#pragma once

#include <cstdio>
#include <string_view>

namespace kit {

// The cause of a report where no system call failed (a bad argument, a
// damaged input, an end of file): there is no system's text to give.
inline constexpr int no_cause = 0;

// A report in the perror manner: the message, ": ", the system's text for
// errnum, a line feed; for no_cause the message alone, which then ends in a
// line break. The message usually ends in a line break of its own.
void report(std::FILE* err, std::string_view message, int errnum);

// The same with the errno of the moment, for a call that has just failed.
void report(std::FILE* err, std::string_view message);

// The same with a message made by a printf format, which the compiler checks
// against its arguments; the message is written whole, at any length. The
// cause comes before the format, as the arguments must follow it.
[[gnu::format(printf, 3, 4)]] void reportf(std::FILE* err, int errnum, const char* format, ...);

}  // namespace kit
