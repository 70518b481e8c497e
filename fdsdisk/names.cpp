#include "fdsdisk/names.h"

#include <algorithm>
#include <iterator>

#include "fdsdisk/layout.h"

namespace fdsdisk {

namespace {

bool is_c_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool unsafe(unsigned char c) {
    return is_c_space(c) || c < 0x20 || c >= 0x80 ||
           std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos;
}

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

}  // namespace

std::string portable_file_stem(std::string_view name) {
    std::string stem;
    for (char c : name.substr(0, name_size)) {
        if (c == '\0') break;
        stem.push_back(unsafe(static_cast<unsigned char>(c)) ? '_' : c);
    }
    static constexpr std::string_view devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    std::string word = stem.substr(0, stem.find('.'));
    for (char& c : word) c = upper(c);
    // The superscript digits of COM and LPT names lie above 0x7F, and so
    // never reach a stem.
    bool device =
        std::find(std::begin(devices), std::end(devices), word) != std::end(devices) ||
        (word.size() == 4 && (word.starts_with("COM") || word.starts_with("LPT")) && word[3] >= '1' && word[3] <= '9');
    if (device) stem.insert(word.size(), 1, '_');
    return stem;
}

std::string name_key(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = upper(c);
    return key;
}

}  // namespace fdsdisk
