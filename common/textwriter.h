#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "common/failure.h"

namespace kit {

// Writes a text file: every "\n" goes out as "\r\n". It remembers a failed
// write, so that the final close can tell a full disk from a good run.
class TextWriter {
public:
    explicit TextWriter(std::FILE* file) noexcept : file_(file) {}
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();

    void write(std::string_view text);
    // The text of a printf format, which the compiler checks against its
    // arguments, written as write() writes it.
    [[gnu::format(printf, 2, 3)]] void writef(const char* format, ...);
    void put(char c) {
        if (c == '\n') {
            put_raw('\r');
        }
        put_raw(c);
    }

    // Room for `size` bytes (no more than reserve_limit) that go out
    // exactly as the caller puts them, line ends included: a hot loop that
    // builds its lines with CR LF in place is spared the search for "\n".
    // `commit` says where the bytes put there end.
    static constexpr std::size_t reserve_limit = 4096;
    char* reserve(std::size_t size) {
        if (buffer_.size() - used_ < size) flush();
        return buffer_.data() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    // Flushes and closes the file. False when the close or any write before
    // it failed; errno then holds the first cause.
    bool close();

private:
    void put_raw(char c) {
        if (used_ == buffer_.size()) flush();
        buffer_[used_++] = c;
    }
    void flush();

    std::FILE* file_;
    std::array<char, 1 << 16> buffer_{};
    static_assert(reserve_limit <= sizeof buffer_, "an empty buffer holds any room reserved");
    std::size_t used_ = 0;
    FirstFailure failure_;
};

}  // namespace kit
