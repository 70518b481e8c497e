#pragma once

namespace kit {

// White space as isspace has it in the C locale (blank, tab, line feed,
// vertical tab, form feed, carriage return), whatever the program's locale.
// It takes a char as it is, negative or not, where isspace would need it
// cast to unsigned char first.
constexpr bool is_c_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace kit
