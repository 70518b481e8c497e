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
    // Who closes the file: the writer, or its caller, whose stream it is (a
    // ReplaceFile's, which only a finished run commits).
    enum class Owner { writer, caller };
    explicit TextWriter(std::FILE* file, Owner owner = Owner::writer) noexcept : file_(file), owner_(owner) {}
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
    // Flushes what the writer holds and hands the file back unclosed. False
    // when any write failed; errno then holds the first cause.
    bool release();

private:
    void put_raw(char c) {
        if (used_ == buffer_.size()) flush();
        buffer_[used_++] = c;
    }
    void flush();

    std::FILE* file_;
    Owner owner_;
    std::array<char, 1 << 16> buffer_{};
    static_assert(reserve_limit <= sizeof buffer_, "an empty buffer holds any room reserved");
    std::size_t used_ = 0;
    FirstFailure failure_;
};

}  // namespace kit
