#include "seamwalk/pieceinput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/failure.h"

namespace seamwalk {

void PieceInput::read(std::size_t want) {
    errno = 0;
    unsigned char* const bytes = buffer_.data() + held_;
    std::size_t n = std::min(want - held_, ahead_.size());
    if (n != 0) std::memcpy(bytes, ahead_.data(), n);
    ahead_ = ahead_.subspan(n);
    if (n < want - held_) n += std::fread(bytes + n, 1, want - held_ - n, file_);
    held_ += n;
    if (form_.crc) form_.crc->see(bytes, n);
    translate_flags(form_.log, bytes, n);
    // fread comes up short only at the end or on an error, so either is
    // final: the stream is not read again.
    if (held_ < want) {
        ended_ = true;
        if (std::ferror(file_)) error_ = kit::failure_cause();
    }
}

void PieceInput::fill(std::size_t want) {
    if (!started_) {
        started_ = true;
        const bool sought =
            start_ > 0 && !form_.crc && std::fseek(file_, start_, form_.head_read ? SEEK_CUR : SEEK_SET) == 0;
        // A seek from the file's start passes the bytes read ahead too.
        if (sought && !form_.head_read) ahead_ = {};
        if (start_ > 0 && !sought) {
            // A seek past the end of a file succeeds and leaves nothing to
            // read: an input that ends before its start gives the same.
            for (auto left = static_cast<std::size_t>(start_); left > 0 && !ended_;) {
                const std::size_t step = std::min(left, room);
                read(step);
                left -= held_;
                held_ = 0;
            }
        }
    }
    if (held_ < want && !ended_) read(want);
}

void PieceInput::take(std::size_t count) {
    count = std::min(count, held_);
    std::memmove(buffer_.data(), buffer_.data() + count, held_ - count);
    held_ -= count;
}

}  // namespace seamwalk
