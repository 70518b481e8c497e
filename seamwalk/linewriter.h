#pragma once

// The one line writer: the lines of every item, in any syntax, from its
// line table, built in place in the out-file's buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "common/textwriter.h"
#include "seamwalk/labelmarks.h"
#include "seamwalk/linetable.h"
#include "seamwalk/names.h"

namespace seamwalk {

// The texts of the labels in one piece, which differ in their low four
// digits only: "L" and the digits above those, as a text word of `shift`
// bits; after the four digits, the label line's end and CR LF.
struct LabelTexts {
    std::uint64_t head;
    std::uint32_t shift;
    std::uint64_t line_end;
    std::uint32_t line_length;
};

// Where equates name zero-page addresses, what the writer takes for such
// operands without a branch: a user's RAM names make most of them named,
// so which ones are is no more to be guessed than the operands' modes.
// Every operand's text, a name or a number, is then put together from
// these tables alone, by indices that each opcode gives: so that picking
// a name costs no more than the number it replaces.
struct ZeroPageNames {
    // A text of up to two text words; a name that takes more has its slow
    // bit below instead.
    struct Text {
        std::uint64_t words[2];
        std::uint64_t length;
    };
    // By the operand's low byte, from an opcode's `low` on: a zero-page
    // address's name or number; an absolute operand's low digits, after
    // the "$" and high digits of `highs` (its length the whole number's);
    // a byte's number; and an empty text for an opcode without operand.
    static constexpr std::uint16_t zero_page = 0, absolute = 256, byte = 512, none = 768;
    std::array<Text, 3 * 256 + 1> texts;
    // By the operand's high byte, from an opcode's `high` on: "$" and the
    // high digits, or nothing, at 256, for an operand of one byte or none.
    std::array<std::uint64_t, 257> highs;
    // The equates' bits by address in three runs of 64 K: those of any
    // operand, those of a zero-page operand (its slow ones), and none, for
    // an operand that is no address. Each opcode's run is in `ops`, so that
    // one bit, seldom set, tells whether an operand takes the slow path.
    std::array<std::uint64_t, 3 * 0x10000 / 64> bits;
    struct Op {
        std::uint32_t run;
        std::uint16_t low;
        std::uint16_t high;
    };
    std::array<Op, 256> ops;
};

// What source for an assembler may ask besides the syntax.
struct SourceOptions {
    // Items get label lines and operands labels from the marks given to
    // put_items; with word_labels, data words too.
    bool labels = false;
    bool word_labels = false;
    // Data bytes go in rows of up to this many, runs of fill_least or more
    // equal ones in a fill; 1 writes each on a line of its own.
    std::uint32_t bytes_per_line = 1;
    const Equates* equates = nullptr;  // or null
};

// The fewest equal data bytes written as a fill.
inline constexpr std::size_t fill_least = 8;

class LineWriter {
public:
    LineWriter(const Syntax& syntax, const SourceOptions& options, std::uint32_t org, std::FILE* console);

    // The comment at the top, the lines before the first origin, and the
    // first origin, for the out-file named `out_name`.
    void put_head(kit::TextWriter& out, std::string_view out_name);

    // Before the first item of a piece, at `address`: its origin, where the
    // syntax cuts the source into pieces and the piece is not the last
    // one's.
    void enter_piece(kit::TextWriter& out, std::uint32_t address);

    // Writes the lines of the items that start below `last` in `g` (the
    // ROM's bytes, two more than that held) and `c` (their flags), the first
    // at `address`, all in the piece last entered; gives the index past the
    // last. With labels, `marks` are the piece's, finished; the names of
    // the items' references are taken from them in turn. With
    // `words_refer`, data words refer as with word_labels (the vectors).
    std::size_t put_items(kit::TextWriter& out, const unsigned char* g, const unsigned char* c, std::size_t last,
                          std::uint32_t address, LabelMarks* marks, bool words_refer = false);

    // The data bytes of `value` from `address` on as a fill up to `up_to`,
    // which keeps what follows there when code before it grows or shrinks.
    void put_fill(kit::TextWriter& out, std::uint32_t address, unsigned value, std::uint32_t up_to,
                  const LabelMarks* marks);

    // Where the walk stopped for want of an item's bytes: a listing keeps
    // that item's address.
    void put_stop(kit::TextWriter& out, std::uint32_t address);

    // The lines after the last item.
    void put_end(kit::TextWriter& out);

private:
    LineTable table_;
    SourceOptions options_;
    bool labels_;
    std::uint32_t org_;
    std::FILE* console_;
    std::uint32_t base_;
    LabelTexts label_texts_{};
    std::unique_ptr<const ZeroPageNames> zero_page_;  // or null
};

}  // namespace seamwalk
