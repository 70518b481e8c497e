#pragma once

#include <cstdio>
#include <string>

namespace kit {

enum class LineRead { line, end, error };

// Reads one line of a text file whole, at any length, into `line` without
// its line break; LF and CR LF both end a line. A last line with no break is
// still a line. `end` and `error` mean no line was read.
LineRead read_line(std::FILE* file, std::string& line);

}  // namespace kit
