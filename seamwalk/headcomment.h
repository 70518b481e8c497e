#pragma once

// The comment at the top of source for an assembler: the command that
// assembles it, with the names of the source and its binary filled in.

#include <string>
#include <string_view>

#include "seamwalk/syntax.h"

namespace seamwalk {

// The comment lines and the blank line after them, "\n" ending each line;
// empty for a syntax that has no command.
std::string head_comment(const Syntax& syntax, std::string_view out_name);

}  // namespace seamwalk
