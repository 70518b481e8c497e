#include "common/scanhex.h"

#include "common/cspace.h"

namespace kit {

namespace {

int hexdigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int32_t scanhex(const char* text) {
    auto p = reinterpret_cast<const unsigned char*>(text);
    while (is_c_space(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // "0x" with no digit after it reads as the number 0, as the C scan does.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexdigit(p[2]) >= 0) p += 2;
    std::uint32_t value = 0;
    for (int d; (d = hexdigit(*p)) >= 0; ++p) value = value << 4 | static_cast<std::uint32_t>(d);
    if (negative) value = 0u - value;
    return static_cast<std::int32_t>(value);
}

}  // namespace kit
