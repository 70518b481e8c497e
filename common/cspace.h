#pragma once

namespace kit {

// White space as isspace has it in the C locale (blank, tab, line feed,
// vertical tab, form feed, carriage return), whatever the program's locale
// and without isspace's trouble with negative chars.
constexpr bool is_c_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace kit
