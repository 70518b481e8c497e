/*
 * Converts between raw disk bytes and the text a manifest can hold. Bytes meant as text go through
 * byte_text and come back through text_bytes; other bytes go as hex digits through hex_text and
 * hex_bytes. The two readers fill a span whose size the caller fixes, and on false may leave it
 * partly written.
 */
#include <cstdio>

#include "sidepack/steps.h"

namespace sidepack {

std::string byte_text(std::span<const unsigned char> bytes) {
    std::string text;
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            text.push_back(static_cast<char>(b));
        } else {
            // Each byte counts as the code point of the same number: 0xE9 becomes 0xC3 0xA9 in
            // UTF-8.
            text.push_back(static_cast<char>(0xC0 | b >> 6));
            text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return text;
}

bool text_bytes(std::string_view text, std::span<unsigned char> bytes) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto lead = static_cast<unsigned char>(text[i]);
        unsigned value = lead;
        if (lead >= 0x80) {
            // Only the two-byte forms of U+0080 to U+00FF.
            if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= text.size()) return false;
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if ((next & 0xC0) != 0x80) return false;
            // Undoes byte_text: 0xC3 0xA9 gives 3 << 6 | 0x29, which is 0xE9.
            value = (lead & 0x1Fu) << 6 | (next & 0x3Fu);
            i += 2;
        } else {
            ++i;
        }
        // Tested per character, not per text byte, since two text bytes may make one.
        if (count >= bytes.size()) return false;
        bytes[count] = static_cast<unsigned char>(value);
    }
    // A shorter text is padded with spaces, so trailing spaces may be left out.
    for (; count < bytes.size(); ++count) bytes[count] = ' ';
    return true;
}

std::string hex_text(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

namespace {

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

bool hex_bytes(std::string_view text, std::span<unsigned char> bytes) {
    if (text.size() != 2 * bytes.size()) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(text[2 * i]), low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return true;
}

std::string address_text(unsigned value) {
    // Two for "0x", four digits and the terminator make seven; the mask keeps it to four digits.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFFu);
    return text;
}

}  // namespace sidepack
