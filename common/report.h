#pragma once

#include <cstdio>
#include <string_view>

namespace kit {

// A report in the perror manner: the message, ": ", the system's text for
// errnum, a line feed. The message usually ends in a line break of its own.
void report(std::FILE* err, std::string_view message, int errnum);

// The same with the errno of the moment.
void report(std::FILE* err, std::string_view message);

}  // namespace kit
