#pragma once

// One byte at a time from a buffered stream, as getc gives them, without
// the lock getc takes on every call. The stream is read in blocks only as
// far as the bytes asked for need, from wherever it was positioned.

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "common/failure.h"

namespace seamwalk {

class ByteReader {
public:
    explicit ByteReader(std::FILE* file) noexcept : file_(file) {}

    // The next byte, or -1 at the end of the file or on a read error.
    int get() {
        if (next_ == end_) return refill();
        return buffer_[next_++];
    }

    // How many bytes get() can give before it has to read the stream again,
    // and a look at them without taking them, so that a caller can take the
    // few bytes of an item in one step.
    std::size_t buffered() const { return end_ - next_; }
    int peek(std::size_t ahead) const { return buffer_[next_ + ahead]; }
    const unsigned char* view() const { return buffer_.data() + next_; }
    void skip(std::size_t count) { next_ += count; }

    // After get() gave -1: whether that was a read error, not the end.
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    int refill() {
        if (!done_) {
            errno = 0;
            std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_);
            // fread comes up short only at the end or on an error, so either
            // is final: later calls give -1 again without touching the stream.
            if (n < buffer_.size()) {
                done_ = true;
                if (std::ferror(file_)) pending_error_ = kit::failure_cause();
            }
            if (n != 0) {
                next_ = 1;
                end_ = n;
                return buffer_[0];
            }
        }
        error_ = pending_error_;
        return -1;
    }

    std::FILE* file_;
    std::array<unsigned char, 1 << 15> buffer_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    bool done_ = false;
    int pending_error_ = 0;
    int error_ = 0;
};

}  // namespace seamwalk
