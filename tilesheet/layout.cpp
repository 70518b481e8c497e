// The options' values as the command line gives them, and the layout that
// export writes into the picture in the same words.

#include <cstdio>

#include "tilesheet/steps.h"

namespace tilesheet {

namespace {

int digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The next word of `text`, up to a blank or the end, taken off it.
std::string_view next_word(std::string_view& text) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    return word;
}

}  // namespace

bool hex_number(std::string_view text, std::uint64_t most, std::uint64_t& value) {
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    else if (text.starts_with('$'))
        text.remove_prefix(1);
    if (text.empty()) return false;
    value = 0;
    for (char ch : text) {
        const int d = digit(ch);
        if (d < 0 || value > (most - static_cast<unsigned>(d)) / 16) return false;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return true;
}

bool decimal_number(std::string_view text, unsigned most, unsigned& value) {
    if (text.empty()) return false;
    value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9' || value > (most - static_cast<unsigned>(ch - '0')) / 10) return false;
        value = value * 10 + static_cast<unsigned>(ch - '0');
    }
    return true;
}

bool colour_list(std::string_view text, std::array<unsigned, 4>& colors) {
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t comma = text.find(',');
        if ((comma == std::string_view::npos) != (i == 3)) return false;
        std::uint64_t value = 0;
        if (!hex_number(text.substr(0, comma), 0x3F, value)) return false;
        colors[i] = static_cast<unsigned>(value);
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return true;
}

std::string colour_text(const std::array<unsigned, 4>& colors) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X,%02X,%02X,%02X", colors[0], colors[1], colors[2], colors[3]);
    return text;
}

std::string layout_text(const Layout& layout) {
    return "--width " + std::to_string(layout.width) + (layout.tall ? " --tall" : "") + " --colors " +
           colour_text(layout.colors);
}

std::optional<Layout> read_layout(std::string_view text) {
    Layout layout;
    std::string_view rest = text;
    if (next_word(rest) != "--width" || !decimal_number(next_word(rest), 4096, layout.width) || layout.width == 0)
        return std::nullopt;
    std::string_view word = next_word(rest);
    layout.tall = word == "--tall";
    if (layout.tall) word = next_word(rest);
    if (word != "--colors" || !colour_list(next_word(rest), layout.colors)) return std::nullopt;
    // Only the words export writes, as it writes them: another form is
    // another writer's, whose meaning is not known here.
    if (layout_text(layout) != text) return std::nullopt;
    return layout;
}

}  // namespace tilesheet
