/*
 * Turns the output name into source, binary and object names, puts these in place of the command
 * template's tokens, and emits the result as a comment line, with the syntax's note on a second
 * line if it has one.
 */
#include "seamwalk/headcomment.h"

#include <utility>

namespace seamwalk {

namespace {

// The names the command gives the source and its binary: the out-file as
// typed, with no byte that would end the comment line.
struct Names {
    std::string source, binary, object;
};

Names make_names(std::string_view out_name) {
    Names n;
    // Compared unsigned, so that bytes from 0x80 up, as in UTF-8 names, are kept where char is
    // signed.
    for (char c : out_name) n.source += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    std::size_t slash = n.source.find_last_of("/\\");
    std::size_t dot = n.source.rfind('.');
    // A dot in a directory or leading the file name starts no extension: "a.b/game" and ".asm"
    // stay whole. Without a slash, npos + 1 wraps to 0.
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot > slash + 1
                           ? n.source.substr(0, dot)
                           : n.source;
    // "game.bin" as source gives "game.out", so the binary never takes the source's name.
    n.binary = stem + (n.source == stem + ".bin" ? ".out" : ".bin");
    n.object = stem + ".o";
    return n;
}

std::string command_line(std::string_view command, const Names& names) {
    std::string s(command);
    for (auto [token, value] : {std::pair<std::string_view, const std::string&>{"{asm}", names.source},
                                {"{bin}", names.binary},
                                {"{obj}", names.object}}) {
        for (std::size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
    }
    return s;
}

}  // namespace

std::string head_comment(const Syntax& syntax, std::string_view out_name) {
    if (syntax.command.empty()) return {};
    std::string head;
    // Appended alone: the comment sign is a char, and adding it to a literal would offset the
    // pointer.
    head += syntax.comment;
    head += " assemble with " + command_line(syntax.command, make_names(out_name)) + "\n";
    if (!syntax.note.empty()) head += std::string(1, syntax.comment) + " " + std::string(syntax.note) + "\n";
    return head + "\n";
}

}  // namespace seamwalk
