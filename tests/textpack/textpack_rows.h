#pragma once

// What textpack's tests share: the core, a font table, and strings in its
// bytes.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/harness.h"
#include "textpack/textpack.h"

namespace rows {

inline const kit::test::Core core = textpack::run;

// The usage text, as a call without arguments prints it.
inline std::string usage() {
    std::FILE* f = std::tmpfile();
    if (!f) return {};
    textpack::run({}, f, f);
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

using kit::test::bytes;
using kit::test::crlf;

// Capitals from $0A, a space, two-letter entries, a line break, an end
// token and a linked entry of one parameter.
inline std::string font() {
    std::string table = "# the test font\n";
    for (char c = 'A'; c <= 'Z'; ++c) {
        char line[8];
        std::snprintf(line, sizeof line, "%02X=%c\n", c - 'A' + 0x0A, c);
        table += line;
    }
    return table + "24= \n25=TH\n27=AB\n28=BCD\n*FE=<LINE>\n/FF=<END>\n$F0=<WAIT>,1\n";
}

// Capitals and spaces in the font's bytes, one a letter.
inline std::string letters(std::string_view text) {
    std::string b;
    for (char c : text) b.push_back(c == ' ' ? '\x24' : static_cast<char>(c - 'A' + 0x0A));
    return b;
}

inline const std::string end = "\xFF", line_break = "\xFE";

// 16-bit little-endian pointers.
inline std::string pointers(std::vector<unsigned> addresses) {
    std::string b;
    for (unsigned a : addresses) {
        b.push_back(static_cast<char>(a & 0xFF));
        b.push_back(static_cast<char>(a >> 8));
    }
    return b;
}

// Three pointers at 0 of a file loaded at $6000: "HI" at 6, "YOU", a line
// break and "GO" at 9, and the first string again.
inline std::string game() {
    return pointers({0x6006, 0x6009, 0x6006}) + letters("HI") + end + letters("YOU") + line_break + letters("GO") + end;
}

// The script dump writes of game().
inline std::string game_script(const std::string& second = "YOU<LINE>\nGO<END>") {
    return crlf(
        "// textpack script: the strings of game.bin through font.tbl\n"
        "#block block pointers $0 count 3 at $6000:$0 table font.tbl\n"
        "#space $6-$F\n"
        "#string 0 $6\n"
        "HI<END>\n"
        "#string 1 $9\n" +
        second +
        "\n"
        "#string 2 = 0\n");
}

}  // namespace rows
