/*
 * Turns disk names into file names in steps: file_stem() cuts and cleans the raw bytes,
 * windows_file_stem() handles what Windows refuses, and portable_file_stem() runs both.
 * SideFileNames then makes the name unique within a side. Its taken_ and next_suffix_ describe the
 * same side, so clear() empties them together.
 */
#include "fdsdisk/names.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "common/cspace.h"
#include "fdsdisk/layout.h"

namespace fdsdisk {

namespace {

bool is_separator(unsigned char c) { return c == '/' || c == '\\' || c == ':'; }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c; }

}  // namespace

std::string file_stem(std::string_view name) {
    std::string stem;
    for (char c : name.substr(0, name_size)) {
        if (c == '\0') break;
        auto byte = static_cast<unsigned char>(c);
        stem.push_back(kit::is_c_space(byte) || is_separator(byte) ? '_' : c);
    }
    return stem;
}

std::string windows_file_stem(std::string stem) {
    for (char& c : stem) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
    }
    // The superscript digits are those of code page 1252, as which Windows
    // reads a name's bytes.
    static constexpr std::string_view devices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    static constexpr std::string_view numbered = "123456789\xB9\xB2\xB3";
    // Only this copy is put in capitals, so the stem keeps its letters: "com1.x" gives the word
    // "COM1", and the underscore goes in at offset 4, making "com1_.x".
    std::string word = stem.substr(0, stem.find('.'));
    for (char& c : word) c = upper(c);
    bool device = std::find(std::begin(devices), std::end(devices), word) != std::end(devices) ||
                  (word.size() == 4 && (word.starts_with("COM") || word.starts_with("LPT")) &&
                   numbered.find(word[3]) != std::string_view::npos);
    if (device) stem.insert(word.size(), 1, '_');
    return stem;
}

std::string portable_file_stem(std::string_view name) {
    std::string stem = file_stem(name);
    // Done before the Windows rules, so a superscript digit is an underscore by the time device
    // names are looked for.
    for (char& c : stem)
        if (static_cast<unsigned char>(c) >= 0x80) c = '_';
    return windows_file_stem(std::move(stem));
}

std::string name_key(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = upper(c);
    return key;
}

std::string side_directory_name(std::size_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "DISK_%02zX", index);
    return name;
}

std::string SideFileNames::key(std::string_view name) const { return fold_case_ ? name_key(name) : std::string(name); }

std::string SideFileNames::take(const std::string& stem) {
    std::string name = stem + ".BIN";
    if (taken_.contains(key(name))) {
        // A stem's first clash starts at 2. The loop still has to ask taken_, since a stem "A_2"
        // may already hold "A_2.BIN" when "A" comes a second time; "A" then gets "A_3.BIN".
        int& next = next_suffix_.try_emplace(key(stem), 2).first->second;
        do {
            name = stem + "_" + std::to_string(next++) + ".BIN";
        } while (taken_.contains(key(name)));
    }
    taken_.insert(key(name));
    return name;
}

void SideFileNames::clear() {
    taken_.clear();
    next_suffix_.clear();
}

}  // namespace fdsdisk
