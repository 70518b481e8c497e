#include "rowdump/rowdump.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

#include "common/binaryfile.h"
#include "common/commandline.h"
#include "common/failure.h"
#include "common/hexpairs.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/textwriter.h"

namespace rowdump {

namespace {

// fseek takes a long, which has 32 bits on Windows: an offset past it is
// reached in steps, so that every system positions where Linux does.
bool seek_from_start(std::FILE* file, std::int64_t offset) {
    if (offset < 0) return std::fseek(file, static_cast<long>(std::max<std::int64_t>(offset, LONG_MIN)), SEEK_SET) == 0;
    auto step = static_cast<long>(std::min<std::int64_t>(offset, LONG_MAX));
    if (std::fseek(file, step, SEEK_SET) != 0) return false;
    for (offset -= step; offset > 0; offset -= step) {
        step = static_cast<long>(std::min<std::int64_t>(offset, LONG_MAX));
        if (std::fseek(file, step, SEEK_CUR) != 0) return false;
    }
    return true;
}

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,
    refused_argument = 3,  // the range, rowsize or dsize; no file is touched
    file_error = 4,        // the input cannot be positioned, or ends inside the range
    close_failed = 5,
};

// Positions shared by every command line.
constexpr std::size_t in_at = 1, out_at = 2, org_at = 3, start_at = 4, end_at = 5;

struct ItemSize {
    std::size_t bytes;  // the value of `dsize` that selects the row
    std::string_view directive;
};

// Indexed by dsize - 1. An item is written "$%02x" or "$%04x": a "$", then
// two lowercase digits per byte, the last byte read (the high one) first.
constexpr std::array item_sizes = {
    ItemSize{1, ".byte"},
    ItemSize{2, ".word"},
};

// The most one item can add to a row: tab, directive, blank, "$", digits and
// the ", " or CR LF after it.
constexpr std::size_t item_room = 1 + 5 + 1 + 1 + 2 * 2 + 2;
static_assert(std::ranges::all_of(item_sizes, [](const ItemSize& s) {
    return 1 + s.directive.size() + 1 + 1 + 2 * s.bytes + 2 <= item_room;
}));
static_assert(item_room <= kit::TextWriter::reserve_limit);

static_assert(sizeof(unsigned) >= 4, "counts and addresses are printed through %X");

// Reads `items` items from `in` and writes them as rows. False when an item
// cannot be read whole; every item read before it is written by then, and
// the row it would have ended is closed with its line break, so that the
// listing still assembles and a later dump starts on a line of its own.
bool write_rows(std::FILE* in, kit::TextWriter& listing, const ItemSize& size, std::int64_t items,
                std::int32_t rowsize) {
    // An even chunk never splits a ".word" item, so a short read tells
    // exactly which items came whole.
    std::array<unsigned char, 1 << 15> input;
    static_assert(input.size() % 2 == 0);
    std::int64_t left = items;
    std::int32_t column = 0;
    bool whole = true;
    int read_cause = 0;
    while (left > 0 && whole) {
        const auto want = static_cast<std::size_t>(
            std::min(left * static_cast<std::int64_t>(size.bytes), static_cast<std::int64_t>(input.size())));
        errno = 0;
        const std::size_t got = std::fread(input.data(), 1, want, in);
        whole = got == want;
        read_cause = errno;
        const unsigned char* const stop = input.data() + (got - got % size.bytes);
        for (const unsigned char* item = input.data(); item != stop; item += size.bytes) {
            // Built in the writer's buffer with CR LF in place, so that the
            // text is not searched again for line breaks. The ", " goes
            // before an item, not after one, so that no row is ever left
            // open on a separator.
            char* t = listing.reserve(item_room);
            if (column == 0) {
                *t++ = '\t';
                t = std::copy(size.directive.begin(), size.directive.end(), t);
                *t++ = ' ';
            } else {
                *t++ = ',';
                *t++ = ' ';
            }
            *t++ = '$';
            for (std::size_t b = size.bytes; b-- > 0;) t = kit::put_hex_pair(t, item[b], kit::lower_hex);
            --left;
            if (++column == rowsize || left == 0) {
                column = 0;
                *t++ = '\r';
                *t++ = '\n';
            }
            listing.commit(t);
        }
    }
    if (column != 0) listing.write("\n");
    // The writes after a short read may have flushed; the read's cause is
    // the one to report.
    errno = read_cause;
    return whole;
}

}  // namespace

int run(const Variant& v, std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    const kit::ArgumentRule rule{
        .usage = v.usage, .fewest = v.args, .most = v.args, .too_many = "Too many parameters!\n"};
    if (auto refused = kit::check_count(rule, args.size(), out, err)) return *refused;
    auto arg = [&](std::size_t position) { return args[position - 1]; };

    const std::int32_t start = kit::scanhex(arg(start_at));
    const std::int32_t end = kit::scanhex(arg(end_at));
    // In 64 bits the distance between any two 32-bit addresses is exact.
    const std::int64_t length = std::int64_t{end} - start;
    if (length < v.min_length) {
        std::fputs(v.range_message, out);
        return kit::exit_code(Exit::refused_argument);
    }
    const std::int32_t rowsize = kit::scanhex(arg(v.rowsize_at));
    if (rowsize < 1) {
        std::fputs("Need at least one item per row!", out);
        return kit::exit_code(Exit::refused_argument);
    }
    const std::int32_t dsize = kit::scanhex(arg(v.dsize_at));
    if (dsize < 1 || static_cast<std::size_t>(dsize) > item_sizes.size()) {
        std::fprintf(out, "Datasize too big or too small--try %i to %i\n\n", 1, static_cast<int>(item_sizes.size()));
        return kit::exit_code(Exit::refused_argument);
    }
    const ItemSize& size = item_sizes[static_cast<std::size_t>(dsize - 1)];
    if (length % dsize != 0) {
        std::fprintf(out, "Warning: Modulus of %X on size of to be read to datasize",
                     static_cast<unsigned>(length % dsize));
        std::fputs("\nSubtracting modulus from total size...\n", out);
    }
    const std::int64_t items = length / dsize;

    kit::OwnedFile in(kit::open_file(arg(in_at), "rb"));
    if (!in) {
        kit::report(err, "Could not open file IN!\n\n");
        return kit::exit_code(Exit::open_failed);
    }
    // A listing appended to its own input would corrupt it, and the rows
    // read back as input would make it grow until the disk is full. A
    // binary file is some other input, named where the listing should be.
    std::FILE* out_file = nullptr;
    if (kit::same_file(arg(in_at), arg(out_at)) || kit::binary_file(arg(out_at)))
        errno = EINVAL;
    else
        out_file = kit::open_file(arg(out_at), "ab");
    if (!out_file) {
        kit::report(err, "Could not open file OUT!\n\n", errno);
        return kit::exit_code(Exit::open_failed);
    }
    kit::TextWriter listing(out_file);
    auto file_error = [&] {
        const int cause = errno;
        listing.close();
        kit::report(err, "File error!\n", cause);
        return kit::exit_code(Exit::file_error);
    };

    const std::int32_t org = kit::scanhex(arg(org_at));
    const std::int64_t offset = std::int64_t{start} - org;
    if (!seek_from_start(in.get(), offset)) return file_error();

    switch (v.header) {
    case Header::label: listing.writef("%s:\n", arg(*v.label_at)); break;
    case Header::range:
        listing.writef("; Working file %s from %X to %X\n", arg(in_at), static_cast<unsigned>(start),
                       static_cast<unsigned>(end));
        break;
    }
    if (!write_rows(in.get(), listing, size, items, rowsize)) return file_error();
    listing.write(v.closing);

    // Both closes are made even when the first fails; a write that failed
    // earlier (a full disk) surfaces here too.
    kit::FirstFailure closing;
    closing.check(in.close());
    closing.check(listing.close());
    if (closing.failed()) {
        kit::report(err, "Error closing files at the very end of program!\n\n\n\n", closing.cause());
        return kit::exit_code(Exit::close_failed);
    }
    // The length of two 32-bit addresses never passes 0xFFFFFFFF.
    std::fprintf(out, "Finished! ^_^  %X bytes done!", static_cast<unsigned>(items * dsize));
    return kit::exit_code(Exit::finished);
}

}  // namespace rowdump
