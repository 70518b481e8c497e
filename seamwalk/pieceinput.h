#pragma once

// An input of the walk, read once and in order, a piece at a time: each
// piece's bytes and the few past its end that its last item takes. It is
// brought to its start by a seek, or, where it cannot be positioned (a
// pipe, a FIFO, a terminal), by reading forward, so that either gives the
// same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "seamwalk/emulog.h"
#include "seamwalk/item.h"

namespace seamwalk {

// How an input is read, beyond its bytes.
struct InputForm {
    // A log's form: its flags are translated to the kit's as they are read.
    LogForm log = LogForm::kit;
    // The stream is past a head that the caller has read: the start is
    // counted from its end.
    bool head_read = false;
    // Sees every byte read, from the first: the input is then read forward
    // to its start, never positioned.
    RomCrc* crc = nullptr;
    // The stream's first bytes, read already by the caller (the game
    // file's head, for the names): taken before the stream's own.
    std::span<const unsigned char> ahead = {};
};

class PieceInput {
public:
    // The most bytes held at once: a piece, and two past it.
    static constexpr std::size_t room = piece_size + item_most - 1;

    // `start` below 0 is the start of the input, as a seek to it leaves the
    // stream. Nothing is read yet.
    PieceInput(std::FILE* file, std::int32_t start, const InputForm& form = {})
        : file_(file), start_(start), form_(form), buffer_(room + item_most - 1) {}

    // Holds `want` bytes (at most room) from the walk's place on, or as
    // many as the input has left; reaches the start first.
    void fill(std::size_t want);
    // Forgets the first `count` bytes held, those the walk has taken.
    void take(std::size_t count);

    // The bytes held, and two past them that the writer may read as the
    // unused bytes of an item at the end.
    const unsigned char* bytes() const { return buffer_.data(); }
    // The bytes held, to be read otherwise than the input has them (the
    // flags of the vectors).
    unsigned char* bytes() { return buffer_.data(); }
    std::size_t held() const { return held_; }
    // Once the input has ended within what is held: its read error, or 0
    // for the end of the input.
    int error() const { return error_; }

private:
    void read(std::size_t want);

    std::FILE* file_;
    std::int32_t start_;
    InputForm form_;
    std::span<const unsigned char> ahead_ = form_.ahead;
    bool started_ = false;
    bool ended_ = false;
    int error_ = 0;
    std::vector<unsigned char> buffer_;
    std::size_t held_ = 0;
};

}  // namespace seamwalk
