#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>

#include "common/commandline.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/report.h"
#include "fdsdisk/layout.h"
#include "sidereel/extract.h"
#include "sidereel/sidereel.h"
#include "sidereel/walk.h"

namespace sidereel {

namespace {

constexpr kit::ArgumentRule rule{
    .usage = "sidereel <fds-file> [-o [base directory]]\n\t-o\toutput fds files\n\n",
    .fewest = 1,
    .most = 3,
    .too_many = "Too many parameters!\n",
    .message_reported = true,
};

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,
    bad_parameter = 3,
    bad_format = 4,
    bad_size = 5,
    incomplete = 6,     // listed, but files asked for or the listing itself are missing
    close_failed = -1,  // the EOF of a failed close, of the image or of a written file
};

// How the image's reading ended: each end but `listed` is reported once the
// image is closed.
enum class Ending { listed, bad_parameter, bad_format, bad_size, aborted };

struct Outcome {
    Ending ending;
    int cause = 0;  // errno when the reading failed, as it was before the close
};

Outcome failed(Ending ending) { return {ending, errno}; }

// Where the sides are: how many, and the offset of the first.
struct Sides {
    int count = 0;
    long first = 0;
};

// The side count is read right after the signature.
static_assert(fdsdisk::side_count_offset == fdsdisk::signature.size());

bool size_of(std::FILE* image, long& size) {
    if (std::fseek(image, 0, SEEK_END) != 0) return false;
    size = std::ftell(image);
    return size >= 0;
}

// The container's own checks, after its signature: the side count, and the
// image's size against it.
Outcome check_container(std::FILE* image, Sides& sides) {
    int count = std::fgetc(image);
    if (count == EOF) return failed(Ending::bad_size);
    constexpr auto header = static_cast<long>(fdsdisk::header_size);
    constexpr auto side = static_cast<long>(fdsdisk::side_size);
    long size = 0;
    if (!size_of(image, size) || size < header || (size - header) % side != 0 || (size - header) / side != count)
        return failed(Ending::bad_size);
    sides = {count, header};
    return {Ending::listed};
}

// Tells the image's form and where its sides are; `listed` when it is well
// formed. Only an image that begins as a side does is read on and measured
// before its form is told, so any other is judged by its first four bytes.
Outcome check_image(std::FILE* image, Sides& sides) {
    std::array<unsigned char, fdsdisk::side_start.size()> head{};
    constexpr std::size_t lead = fdsdisk::signature.size();
    if (std::fread(head.data(), 1, lead, image) != lead) return failed(Ending::bad_size);
    std::size_t got = lead;
    std::uint64_t size = 0;
    if (std::equal(head.begin(), head.begin() + lead, fdsdisk::side_start.begin())) {
        got += std::fread(head.data() + lead, 1, head.size() - lead, image);
        long measured = 0;
        if (std::ferror(image) || !size_of(image, measured)) return failed(Ending::bad_size);
        size = static_cast<std::uint64_t>(measured);
    }
    switch (fdsdisk::classify(std::span(head.data(), got), size)) {
    case fdsdisk::Form::fwnes: return check_container(image, sides);
    case fdsdisk::Form::headerless:
        // No header limits the count: every side is read, however many.
        if (size / fdsdisk::side_size > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return failed(Ending::bad_size);
        sides = {static_cast<int>(size / fdsdisk::side_size), 0};
        return {Ending::listed};
    case fdsdisk::Form::cut_sides: return failed(Ending::bad_size);
    case fdsdisk::Form::unknown: break;
    }
    return failed(Ending::bad_format);
}

// The checks and every side, over an image that the caller opened and
// closes.
Outcome read_image(std::FILE* image, std::span<const char* const> args, Side& side, Extraction& files) {
    // The base directory is entered before the image is checked, so it is
    // made even for an image that is then refused.
    if (args.size() == 3) enter_base_directory(files, args[2]);
    Sides sides;
    if (Outcome checked = check_image(image, sides); checked.ending != Ending::listed) return checked;

    for (side.index = 0; side.index < sides.count; ++side.index) {
        std::fprintf(side.out, "Disk %i:\n", side.index);
        long at = sides.first + side.index * static_cast<long>(fdsdisk::side_size);
        if (std::fseek(image, at, SEEK_SET) != 0 ||
            std::fread(side.bytes.data(), 1, side.bytes.size(), image) != side.bytes.size())
            return failed(Ending::bad_size);
        enter_side_directory(files, side.index);
        // The pending size belongs to its side; the pending name does not.
        side.pending_size = 0;
        if (walk(side, files) == Status::abort_run) return {Ending::aborted};
        std::fputs("End of disk\n\n\n\n", side.out);
    }
    return {Ending::listed};
}

// The listing is what the run makes: a write to it that failed, now or
// earlier, must not end in success.
bool listing_written(std::FILE* out, std::FILE* err) {
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return true;
    kit::report(err, "Error writing to standard output!\n", kit::failure_cause());
    return false;
}

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    // A report made before any call failed shows what a fresh process shows.
    errno = 0;
    if (auto refused = kit::check_count(rule, args.size(), out, err)) return *refused;

    kit::OwnedFile image(kit::open_file(args[0], "rb"));
    if (!image) {
        kit::report(err, "Bad filename!\n");
        return kit::exit_code(Exit::open_failed);
    }
    const bool switch_given = args.size() >= 2;
    const bool switch_good = !switch_given || std::strcmp(args[1], "-o") == 0;
    Extraction files(out, err, switch_given && switch_good);
    Side side{out, err};
    Outcome o = switch_good ? read_image(image.get(), args, side, files) : Outcome{Ending::bad_parameter};

    // The image's one close. A run that failed reports after it, with the
    // failure's cause; only a finished one is judged by it.
    const bool closed = image.close();
    const int closing = errno;
    switch (o.ending) {
    case Ending::bad_parameter:
        kit::print_usage(rule, out);
        kit::report(err, "Bad parameter after file!\n", kit::no_cause);
        return kit::exit_code(Exit::bad_parameter);
    case Ending::bad_format:
        kit::reportf(err, o.cause, "Bad format at %s!\n", "fwNES check");
        return kit::exit_code(Exit::bad_format);
    case Ending::bad_size: kit::report(err, "Bad file size!\n", o.cause); return kit::exit_code(Exit::bad_size);
    case Ending::aborted:
        if (!closed) {
            kit::report(err, "Ouch, error while closing in file too\n", closing);
            kit::report(err, "Something's wrong\n", closing);
        }
        return kit::exit_code(Exit::close_failed);
    case Ending::listed: break;
    }
    if (!closed) {
        kit::report(err, "Error closing in file\nAborting program\n", closing);
        return kit::exit_code(Exit::close_failed);
    }
    std::fputs("End of FDS Disk Set\n", out);
    if (!listing_written(out, err)) return kit::exit_code(Exit::incomplete);
    // Files that were asked for are missing.
    if (files.gave_up) return kit::exit_code(Exit::incomplete);
    std::fputs("Success!\n", out);
    if (!listing_written(out, err)) return kit::exit_code(Exit::incomplete);
    return kit::exit_code(Exit::finished);
}

}  // namespace sidereel
