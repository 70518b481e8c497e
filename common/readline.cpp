/*
 * Collects characters up to a line feed or the end of the file.
 */
#include "common/readline.h"

namespace kit {

LineRead read_line(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF) {
        if (std::ferror(file)) return LineRead::error;
        if (line.empty()) return LineRead::end;
    }
    // Only a CR right before the LF goes; one that ends an unbroken last line stays.
    if (c == '\n' && !line.empty() && line.back() == '\r') line.pop_back();
    return LineRead::line;
}

}  // namespace kit
