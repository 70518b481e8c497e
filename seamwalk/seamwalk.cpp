#include "seamwalk/seamwalk.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "common/binaryfile.h"
#include "common/commandline.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/textwriter.h"
#include "seamwalk/hexfmt.h"
#include "seamwalk/lineparts.h"
#include "seamwalk/opcodes.h"
#include "seamwalk/source.h"
#include "seamwalk/walk.h"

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

// Gives the length of the instruction's text, or 0 when the input ran out.
std::size_t instruction_step(Walk& w, int opcode, char* text, Letters letters, std::FILE* out) {
    const std::size_t length = static_cast<std::size_t>(oplength[static_cast<std::size_t>(opcode)]);
    const std::size_t operands = length > 1 ? length - 1 : 0;
    std::uint8_t operand[2] = {0, 0};
    if (w.game.buffered() >= 2 && w.cdl.buffered() >= 2) {
        // Both inputs hold the operand bytes already: take them without a
        // loop whose count changes from one instruction to the next
        // (bench/README.md).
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
    // Taking the high byte without a branch, from the buffers, bought
    // nothing (bench/README.md).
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

// The walk in seamwalk's own forms, a listing or source: the loop that the
// benchmarks time.
WalkEnd walk_to(kit::TextWriter& asm_out, std::FILE* game, std::FILE* cdl, std::int32_t count, std::int32_t org,
                bool listing, std::FILE* out) {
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

    return {w.counter, w.read_error()};
}

// The positional command line, as it has always been.
constexpr kit::ArgumentRule rule{
    .usage =
        "seamwalk <game-file> <game-startaddr> <cdl-file> <cdl-startaddr> <# bytes> <out-file> <print-addr> "
        "<org>\n",
    .fewest = 8,
    .most = 8,
    .too_many = "Too many arguments!\n",
};

// The same with the options, for --help and for a call whose options are
// refused; a call without options still gets the line above alone.
constexpr kit::ArgumentRule option_rule{
    .usage =
        "seamwalk <game-file> <game-startaddr> <cdl-file> <cdl-startaddr> <# bytes> <out-file> <print-addr> "
        "<org>\n"
        "seamwalk [--syntax ca65|acme|xa|dasm] [--labels] <game-file> ... <org>\n"
        "  --syntax NAME  source for the assembler NAME (ca65, acme, xa or dasm), which assembles it back\n"
        "                 to the bytes walked\n"
        "  --labels       with --syntax: a label at every branch, jump and read target in the walked range\n",
    .fewest = 8,
    .most = 8,
    .too_many = "Too many arguments!\n",
};

struct Options {
    const Dialect* dialect = nullptr;
    bool labels = false;
    std::size_t used = 0;  // arguments taken by the options
};

// Options stand before the eight positional arguments, so only a call of
// more than eight can hold one: every call of today keeps its meaning. Gives
// the exit code of a refused call, or nothing.
std::optional<int> read_options(std::span<const char* const> args, Options& o, std::FILE* out, std::FILE* err) {
    while (args.size() - o.used > 8 && std::string_view(args[o.used]).starts_with("--")) {
        const std::string_view option = args[o.used];
        if (option == "--labels") {
            o.labels = true;
            ++o.used;
        } else if (option == "--syntax") {
            if (args.size() - o.used - 2 < 8)
                return kit::refuse_call(option_rule, "Option --syntax needs a name: ca65, acme, xa or dasm!\n", out,
                                        err);
            o.dialect = find_dialect(args[o.used + 1]);
            if (!o.dialect)
                return kit::refuse_call(
                    option_rule, "Unknown syntax " + std::string(args[o.used + 1]) + ": ca65, acme, xa or dasm!\n", out,
                    err);
            o.used += 2;
        } else {
            return kit::refuse_call(option_rule, "Unknown option " + std::string(option) + "!\n", out, err);
        }
    }
    if (o.labels && !o.dialect) return kit::refuse_call(option_rule, "Option --labels needs --syntax!\n", out, err);
    return std::nullopt;
}

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    // Only a program's main passes "--help" on alone.
    if (args.size() == 1 && std::string_view(args[0]) == "--help") {
        kit::print_usage(option_rule, out);
        return kit::exit_code(Exit::finished);
    }
    Options options;
    if (auto refused = read_options(args, options, out, err)) return *refused;
    args = args.subspan(options.used);
    if (auto refused = kit::check_count(rule, args.size(), out, err)) return *refused;
    const bool listing = args[6][0] == 'y';
    if (listing && options.dialect)
        return kit::refuse_call(option_rule, "A listing (print-addr y) takes neither --syntax nor --labels!\n", out,
                                err);
    const char* game_path = args[0];
    const char* cdl_path = args[2];
    const char* out_path = args[5];

    auto cannot_open = [err](std::FILE* game, std::FILE* cdl) {
        int saved = errno;
        if (game) std::fclose(game);
        if (cdl) std::fclose(cdl);
        kit::report(err, "Error opening file!\n", saved);
        return kit::exit_code(Exit::open_failed);
    };
    std::FILE* game = kit::open_file(game_path, "rb");
    if (!game) return cannot_open(nullptr, nullptr);
    std::fprintf(out, "Loaded %s\n", game_path);
    std::FILE* cdl = kit::open_file(cdl_path, "rb");
    if (!cdl) return cannot_open(game, nullptr);
    std::fprintf(out, "Loaded %s\n", cdl_path);
    // The out-file is replaced, so it must not be one of the inputs,
    // nor a binary file (an input of another run, named in the wrong place).
    if (kit::same_file(out_path, game_path) || kit::same_file(out_path, cdl_path) || kit::binary_file(out_path)) {
        errno = EINVAL;
        return cannot_open(game, cdl);
    }
    // Written whole or not at all: a failed run leaves the file as it was.
    kit::ReplaceFile asm_target;
    std::FILE* asm_file = asm_target.open(out_path);
    if (!asm_file) return cannot_open(game, cdl);
    std::fprintf(out, "Writing %s\n", out_path);
    std::fputs("Working...\n", out);

    const std::int32_t game_start = kit::scanhex(args[1]);
    const std::int32_t cdl_start = kit::scanhex(args[3]);
    const std::int32_t count = kit::scanhex(args[4]);
    const std::int32_t org = kit::scanhex(args[7]);

    // A failed positioning leaves the stream at the start of its file, which
    // is where the walk then begins.
    std::fseek(game, game_start, SEEK_SET);
    std::fseek(cdl, cdl_start, SEEK_SET);

    kit::TextWriter asm_out(asm_file, kit::TextWriter::Owner::caller);
    WalkEnd walked{};
    if (options.dialect) {
        walked = write_source({*options.dialect, options.labels, out_path, game_path, cdl_path, game, cdl, game_start,
                               cdl_start, count, static_cast<std::uint32_t>(org)},
                              asm_out, out);
    } else {
        walked = walk_to(asm_out, game, cdl, count, org, listing, out);
    }

    const int read_error = walked.read_error;
    kit::FirstFailure closing;
    closing.check(std::fclose(game) == 0);
    closing.check(asm_out.release());
    closing.check(std::fclose(cdl) == 0);
    if (read_error != 0) {
        kit::report(err, "Error reading file!\n", read_error);
        return kit::exit_code(Exit::read_failed);
    }
    if (!closing.failed()) closing.check(asm_target.commit());
    if (closing.failed()) {
        kit::report(err, "Error closing files!\n", closing.cause());
        return kit::exit_code(Exit::close_failed);
    }
    std::fprintf(out, "Finished!  %X bytes read!\n", static_cast<std::uint32_t>(walked.counter));
    return kit::exit_code(Exit::finished);
}

}  // namespace seamwalk
