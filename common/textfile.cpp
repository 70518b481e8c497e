/*
 * Buffers text on its way to a C stream and holds the first error until close() reports it.
 * write() copies the runs between line feeds in bulk and leaves each line feed to put(). A full
 * buffer goes out through flush(), which close() calls once more before the stream is closed.
 */
#include "textfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kit {

TextWriter::~TextWriter() {
    if (file_) close();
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

void TextWriter::flush() {
    // After a failure nothing more is written: the run is already lost, and
    // the first errno is the one worth reporting.
    if (used_ != 0 && error_ == 0) {
        // A stale errno must not pass for the cause of this failure; if the library leaves it at
        // 0, EIO is recorded instead.
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, used_, file_) != used_ || std::ferror(file_))
            error_ = errno ? errno : EIO;
    }
    used_ = 0;
}

bool TextWriter::close() {
    flush();
    if (std::fflush(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
    if (std::fclose(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
    file_ = nullptr;
    if (error_ != 0) errno = error_;
    return error_ == 0;
}

}  // namespace kit
