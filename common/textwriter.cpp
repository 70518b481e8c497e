/*
 * Collects text in a fixed buffer and passes it to a C stream, keeping the first failure in
 * failure_ for the end of the run. write() and writef() fill the buffer, and flush() empties it
 * when full. close() or release() comes last: both flush, forget the stream and put the first
 * cause in errno.
 */
#include "common/textwriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/closefile.h"

namespace kit {

TextWriter::~TextWriter() {
    // A stream the caller owns is left alone and buffered text is dropped, so only release() gets
    // its last bytes written.
    if (file_ && owner_ == Owner::writer) close();
}

void TextWriter::write(std::string_view text) {
    while (!text.empty()) {
        auto nl = static_cast<const char*>(std::memchr(text.data(), '\n', text.size()));
        std::size_t plain = nl ? static_cast<std::size_t>(nl - text.data()) : text.size();
        for (std::size_t done = 0; done < plain;) {
            if (used_ == buffer_.size()) flush();
            std::size_t n = std::min(plain - done, buffer_.size() - used_);
            std::memcpy(buffer_.data() + used_, text.data() + done, n);
            used_ += n;
            done += n;
        }
        if (!nl) break;
        put('\n');
        text.remove_prefix(plain + 1);
    }
}

void TextWriter::writef(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf, which only measures, uses up args; the second needs its own copy.
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative size, which reports a format error, becomes an empty text, and write() then does
    // nothing.
    std::string text(static_cast<std::size_t>(std::max(size, 0)), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    write(text);
}

void TextWriter::flush() {
    // After a failure nothing more is written: the run is already lost, and
    // the first errno is the one worth reporting.
    if (used_ != 0 && !failure_.failed()) {
        errno = 0;
        failure_.check(std::fwrite(buffer_.data(), 1, used_, file_) == used_ && !std::ferror(file_));
    }
    used_ = 0;
}

bool TextWriter::close() {
    flush();
    failure_.check(close_written(file_));
    file_ = nullptr;
    if (failure_.failed()) errno = failure_.cause();
    return !failure_.failed();
}

bool TextWriter::release() {
    flush();
    file_ = nullptr;
    if (failure_.failed()) errno = failure_.cause();
    return !failure_.failed();
}

}  // namespace kit
