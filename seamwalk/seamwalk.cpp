#include "seamwalk/seamwalk.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/binaryfile.h"
#include "common/commandline.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/textwriter.h"
#include "seamwalk/bytereader.h"
#include "seamwalk/hexfmt.h"
#include "seamwalk/opcodes.h"

namespace seamwalk {

namespace {

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,
    close_failed = 3,
    read_failed = 4,
};

constexpr int code(Exit e) { return static_cast<int>(e); }

struct DataKind {
    std::string_view directive;
    int digits;
};

// Indexed by bit 7 of the item's flag byte.
constexpr std::array<DataKind, 2> data_kinds{{
    {".BYTE", 2},
    {".WORD", 4},
}};

// Each kind's line up to its value, "\t%s $", padded for a copy of fixed size.
struct DataHead {
    char text[16];
    std::size_t length;
};

using DataHeads = std::array<DataHead, 2>;

constexpr DataHeads make_data_heads(Letters letters) {
    DataHeads heads{};
    for (std::size_t i = 0; i < heads.size(); ++i) {
        std::size_t n = 0;
        heads[i].text[n++] = '\t';
        for (char c : data_kinds[i].directive) heads[i].text[n++] = c;
        heads[i].text[n++] = ' ';
        heads[i].text[n++] = '$';
        heads[i].length = n;
        if (letters == Letters::small) lower(heads[i].text, heads[i].length);
    }
    return heads;
}

// How a run writes its lines. Source mode has its own tables of small
// letters, so that no line needs a second pass to lower its capitals.
struct Style {
    Letters letters;
    const DataHeads& data_heads;
    const kit::HexPairs& pairs;
};

constexpr DataHeads capital_heads = make_data_heads(Letters::capital);
constexpr DataHeads small_heads = make_data_heads(Letters::small);
constexpr Style listing_style{Letters::capital, capital_heads, kit::upper_hex};
constexpr Style source_style{Letters::small, small_heads, kit::lower_hex};

// The walk through both inputs in step. The byte counter is printed in 32
// bits but held in more, so that the last item of a range that ends at
// 7FFFFFFF, which may reach two bytes past it, cannot overflow it.
struct Walk {
    ByteReader game;
    ByteReader cdl;
    std::uint32_t org;
    std::int64_t counter = 0;

    std::uint32_t address() const { return org + static_cast<std::uint32_t>(counter); }

    // A flag byte read only to stay in step: its value, and even its absence,
    // do not matter, but a read error does.
    bool skip_flag() { return cdl.get() >= 0 || !cdl.failed(); }
};

char* put(char* p, std::string_view s) {
    std::memcpy(p, s.data(), s.size());
    return p + s.size();
}

// No line, with its CR LF and the stores past its end that the builders
// make, is longer than this.
constexpr std::size_t line_room = 64;
// The listing's address prefix: "$", eight stored digits, ":".
constexpr std::size_t prefix_room = 1 + 8 + 1;
static_assert(prefix_room + 1 + text_room <= line_room, "an instruction line fits");
static_assert(prefix_room + sizeof DataHead::text <= line_room, "a data line fits");
static_assert(
    [] {
        for (const DataHead& h : capital_heads)
            if (h.length + 8 > sizeof h.text) return false;
        return true;
    }(),
    "a data line's digits and CR LF fit its head's copy");
static_assert(line_room <= kit::TextWriter::reserve_limit);

// Every line of the out-file ends with CR LF; the lines are built with it in
// place, so they go to the writer as they are.
char* put_break(char* p) {
    p[0] = '\r';
    p[1] = '\n';
    return p + 2;
}

// Gives the length of the instruction's text, or 0 when the input ran out.
std::size_t instruction_step(Walk& w, int opcode, char* text, Letters letters, std::FILE* out) {
    const std::size_t length = static_cast<std::size_t>(oplength[static_cast<std::size_t>(opcode)]);
    const std::size_t operands = length > 1 ? length - 1 : 0;
    std::uint8_t operand[2] = {0, 0};
    if (w.game.buffered() >= 2 && w.cdl.buffered() >= 2) {
        // Both inputs hold the operand bytes already: take them without a
        // loop whose count changes from one instruction to the next. The
        // loop alone took a quarter longer (bench/seamwalk.sh, 16 MiB).
        operand[0] = static_cast<std::uint8_t>(w.game.peek(0));
        operand[1] = static_cast<std::uint8_t>(w.game.peek(1));
        w.game.skip(operands);
        w.cdl.skip(operands);
        w.counter += static_cast<std::int64_t>(operands);
    } else {
        for (std::size_t i = 0; i < operands; ++i) {
            int b = w.game.get();
            if (b < 0 || !w.skip_flag()) return 0;
            operand[i] = static_cast<std::uint8_t>(b);
            ++w.counter;
        }
    }
    if (length == 0) std::fprintf(out, "bad opcode at %X!\n", w.address() - 1);
    return format_instruction(text, static_cast<std::uint8_t>(opcode), operand[0], operand[1], w.address(), letters);
}

// Builds the data line at `line` and gives its end, or nullptr when the
// input ran out.
char* data_step(Walk& w, int first, bool word, char* line, const Style& style) {
    std::uint32_t value = static_cast<std::uint32_t>(first);
    // Taking the high byte without a branch, from the buffers, timed the
    // same as this (bench/seamwalk.sh, 16 MiB).
    if (word) {
        if (!w.skip_flag()) return nullptr;
        int high = w.game.get();
        if (high < 0) return nullptr;
        ++w.counter;
        value |= static_cast<std::uint32_t>(high) << 8;
    }
    const DataHead& head = style.data_heads[word];
    std::memcpy(line, head.text, sizeof head.text);
    return put_break(
        put_hex_exact(line + head.length, value, static_cast<std::uint32_t>(data_kinds[word].digits), style.pairs));
}

// Reads one item and builds its line at `p`; gives the line's end, or
// nullptr when the input ran out before the item was whole.
char* item_step(Walk& w, char* p, const Style& style, std::FILE* out) {
    const int first = w.game.get();
    if (first < 0) return nullptr;
    // A ROM byte whose flag byte is missing is not taken, nor counted.
    const int flag = w.cdl.get();
    if (flag < 0) return nullptr;
    ++w.counter;
    if ((flag & 0x01) == 0) return data_step(w, first, (flag & 0x80) != 0, p, style);
    *p++ = '\t';
    const std::size_t length = instruction_step(w, first, p, style.letters, out);
    if (length == 0) return nullptr;
    p += length;
    // An instruction's own line break, which leaves a blank line after the
    // end of a run of code, can only be its text's last byte.
    if (p[-1] == '\n') p = put_break(p - 1);
    return put_break(p);
}

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    static constexpr kit::ArgumentRule rule{
        .usage =
            "seamwalk <game-file> <game-startaddr> <cdl-file> <cdl-startaddr> <# bytes> <out-file> <print-addr> "
            "<org>\n",
        .fewest = 8,
        .most = 8,
        .too_many = "Too many arguments!\n",
    };
    if (auto refused = kit::check_count(rule, args.size(), out, err)) return *refused;
    const char* game_path = args[0];
    const char* cdl_path = args[2];
    const char* out_path = args[5];

    auto cannot_open = [err](std::FILE* game, std::FILE* cdl) {
        int saved = errno;
        if (game) std::fclose(game);
        if (cdl) std::fclose(cdl);
        kit::report(err, "Error opening file!\n", saved);
        return code(Exit::open_failed);
    };
    std::FILE* game = kit::open_file(game_path, "rb");
    if (!game) return cannot_open(nullptr, nullptr);
    std::fprintf(out, "Loaded %s\n", game_path);
    std::FILE* cdl = kit::open_file(cdl_path, "rb");
    if (!cdl) return cannot_open(game, nullptr);
    std::fprintf(out, "Loaded %s\n", cdl_path);
    // Opening the out-file empties it, so it must not be one of the inputs,
    // nor a binary file (an input of another run, named in the wrong place).
    if (kit::same_file(out_path, game_path) || kit::same_file(out_path, cdl_path) || kit::binary_file(out_path)) {
        errno = EINVAL;
        return cannot_open(game, cdl);
    }
    std::FILE* asm_file = kit::open_file(out_path, "wb");
    if (!asm_file) return cannot_open(game, cdl);
    std::fprintf(out, "Writing %s\n", out_path);
    std::fputs("Working...\n", out);

    const std::int32_t game_start = kit::scanhex(args[1]);
    const std::int32_t cdl_start = kit::scanhex(args[3]);
    const std::int32_t count = kit::scanhex(args[4]);
    const std::int32_t org = kit::scanhex(args[7]);
    const bool listing = args[6][0] == 'y';

    // A failed positioning leaves the stream at the start of its file, which
    // is where the walk then begins.
    std::fseek(game, game_start, SEEK_SET);
    std::fseek(cdl, cdl_start, SEEK_SET);

    kit::TextWriter asm_out(asm_file);
    if (!listing) {
        // The origin line, "\t$ = $%04x\n\n".
        char* p = put(asm_out.reserve(line_room), "\t$ = $");
        p = put_hex(p, static_cast<std::uint32_t>(org), 4, kit::lower_hex);
        asm_out.commit(put_break(put_break(p)));
    }

    const Style& style = listing ? listing_style : source_style;
    Walk w{ByteReader(game), ByteReader(cdl), static_cast<std::uint32_t>(org)};
    // Compared only before an item, so the last item is taken whole even
    // when it reaches past the range, by up to two bytes.
    while (w.counter < count) {
        char* p = asm_out.reserve(line_room);
        if (listing) {
            // The address prefix, "$%06X:".
            *p++ = '$';
            p = put_hex(p, w.address(), 6);
            *p++ = ':';
        }
        char* end = item_step(w, p, style, out);
        // An item not taken still leaves its address prefix behind.
        asm_out.commit(end ? end : p);
        if (!end) break;
    }

    int read_error = w.game.failed() ? w.game.error() : w.cdl.error();
    kit::FirstFailure closing;
    closing.check(std::fclose(game) == 0);
    closing.check(asm_out.close());
    closing.check(std::fclose(cdl) == 0);
    if (read_error != 0) {
        kit::report(err, "Error reading file!\n", read_error);
        return code(Exit::read_failed);
    }
    if (closing.failed()) {
        kit::report(err, "Error closing files!\n", closing.cause());
        return code(Exit::close_failed);
    }
    std::fprintf(out, "Finished!  %X bytes read!\n", static_cast<std::uint32_t>(w.counter));
    return code(Exit::finished);
}

}  // namespace seamwalk
