#pragma once

// The reports of the kit's programs with options: each line begins with the
// program's name, then the file it is about.

#include <cstdarg>
#include <cstdio>

namespace kit {

// "PROGRAM: cannot VERB PATH: " and the system's reason for the failure
// just made (kit::failure_cause()).
void report_cannot(std::FILE* err, const char* program, const char* verb, const char* path);

// "PROGRAM: PATH: " and a reason made by a printf format, a line of its
// own: an input refused, where no system call failed.
void report_refusal(std::FILE* err, const char* program, const char* path, const char* format, std::va_list args);

}  // namespace kit
