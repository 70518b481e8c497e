#pragma once

// The pieces a line of assembly is put together from, for the hot path: a
// text copied in, and the CR LF every line of the out-file ends with.

#include <cstring>
#include <string_view>

namespace seamwalk {

inline char* put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// The lines are built with their line break in place, so they go to the
// writer as they are.
inline char* put_break(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

}  // namespace seamwalk
