// The command line and the fwNES container checks, in their order.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/diskimage.h"
#include "sidereel/sidereel.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"
#include "tests/sidereel/listing.h"

namespace {

using kit::test::bytes;
using kit::test::Case;

// The entry takes its arguments and both output streams as parameters, which is what lets a test
// put a stream of its own in place of standard output.
const kit::test::Core core = sidereel::run;

// Sixteen header bytes and one side without blocks. The rows that go one byte over or under the
// right size start from it. It must stand above `rows`, since globals of one source file that need
// code to build them are initialised in the order they are written.
const std::string one_side = fixture::image({fixture::side({})});
const std::string empty_side = listing::disk(0);

// `rest` begins at the fifth byte, the side count. An empty `rest` leaves four bytes that pass the
// signature but end before the count; a count and ten more bytes make 15, one short of the 16-byte
// header; a count and eleven more make a whole header.
std::string with_signature(const std::string& rest) { return "FDS" + bytes({0x1A}) + rest; }

// The sides alone, as preservation sets keep them.
std::string headerless(const std::vector<std::string>& sides) { return fixture::image(sides).substr(16); }

// What the listing gives for a second side without blocks; sides are numbered from 0.
const std::string empty_side_1 = listing::disk(1);

// A disk info block on the first side, and empty sides after it.
std::vector<std::string> many_sides(int count) {
    // `count` must be at least 1, because the next line writes to the first side without asking.
    std::vector<std::string> sides(static_cast<std::size_t>(count), fixture::side({}));
    // Without the container an image is known by the disk info block at its start, so the first
    // side must carry one; the others may stay empty.
    sides[0] = fixture::side({fixture::disk_header()});
    return sides;
}

// The listing expected for many_sides(count), so the two must change together.
std::string many_sides_listing(int count) {
    std::string out = listing::disk(0, listing::plain_header);
    // Starts at 1, because side 0 is already in with its disk header lines: 256 sides give that
    // one and 255 bare ones, numbered 1 to 255.
    for (int n = 1; n < count; ++n) out += listing::disk(n);
    return out;
}

// Several rows fix the order of the checks by holding two faults and expecting the earlier one.
// The number of arguments comes first (exit 1), then opening the image (2), the switch (3), the
// signature (4) and the size (5). Fewer than four bytes cannot be compared, so "XYZ" is a size
// error, while four wrong bytes are a format error. A headerless image needs the first 15 bytes of
// a disk info block: 15 alone fail on size, 14 on format.
const std::vector<Case> rows = {
    {.name = "no arguments", .exit_code = 0, .out = listing::usage},
    {.name = "four arguments before the image is opened",
     .args = {"missing.fds", "-o", "base", "x"},
     .exit_code = 1,
     .out = listing::usage,
     .reports = {{"Too many parameters!\n", 0}},
     .absent = {"base"}},
    {.name = "missing image", .args = {"missing.fds"}, .exit_code = 2, .reports = {{"Bad filename!\n", ENOENT}}},
    {.name = "image is a directory",
     .args = {"img.fds"},
     .exit_code = 2,
     .reports = {{"Bad filename!\n", EISDIR}},
     .setup = [] { std::filesystem::create_directory("img.fds"); }},
    {.name = "missing image is found out before the switch",
     .args = {"missing.fds", "-x"},
     .exit_code = 2,
     .reports = {{"Bad filename!\n", ENOENT}}},
    {.name = "upper-case switch",
     .args = {"img.fds", "-O"},
     .files = {{"img.fds", one_side}},
     .exit_code = 3,
     .out = listing::usage,
     .reports = {{"Bad parameter after file!\n", 0}}},
    {.name = "longer switch",
     .args = {"img.fds", "-oo"},
     .files = {{"img.fds", one_side}},
     .exit_code = 3,
     .out = listing::usage,
     .reports = {{"Bad parameter after file!\n", 0}}},
    {.name = "bad switch makes no base directory",
     .args = {"img.fds", "o", "base"},
     .files = {{"img.fds", one_side}},
     .exit_code = 3,
     .out = listing::usage,
     .reports = {{"Bad parameter after file!\n", 0}},
     .absent = {"base"}},
    {.name = "empty image",
     .args = {"img.fds"},
     .files = {{"img.fds", ""}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "three bytes are too few to compare",
     .args = {"img.fds"},
     .files = {{"img.fds", "XYZ"}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "signature without side count",
     .args = {"img.fds"},
     .files = {{"img.fds", with_signature("")}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "signature is compared before the size",
     .args = {"img.fds"},
     .files = {{"img.fds", "FDS" + bytes({0x1B})}},
     .exit_code = 4,
     .reports = {{"Bad format at fwNES check!\n", 0}}},
    {.name = "lower-case signature",
     .args = {"img.fds"},
     .files = {{"img.fds", "fds" + bytes({0x1A, 0x00}) + std::string(11, '\0')}},
     .exit_code = 4,
     .reports = {{"Bad format at fwNES check!\n", 0}}},
    {.name = "header cut short",
     .args = {"img.fds"},
     .files = {{"img.fds", with_signature(bytes({0x00}) + std::string(10, '\0'))}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "no sides",
     .args = {"img.fds"},
     .files = {{"img.fds", with_signature(bytes({0x00}) + std::string(11, '\0'))}},
     .exit_code = 0,
     .out = listing::done},
    {.name = "count says two, one side follows",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::image({fixture::side({})}, 2)}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "count says one, two sides follow",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::image({fixture::side({}), fixture::side({})}, 1)}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "one byte too many",
     .args = {"img.fds"},
     .files = {{"img.fds", one_side + '\0'}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "one byte too few",
     .args = {"img.fds"},
     .files = {{"img.fds", one_side.substr(0, one_side.size() - 1)}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "unexamined header bytes take any value",
     .args = {"img.fds"},
     .files = {{"img.fds", with_signature(bytes({0x01}) + std::string(11, '\xFF') + fixture::side({}))}},
     .exit_code = 0,
     .out = empty_side + listing::done},
    {.name = "one empty side",
     .args = {"img.fds"},
     .files = {{"img.fds", one_side}},
     .exit_code = 0,
     .out = empty_side + listing::done},

    // Without the container: the sides alone, told by the disk info block
    // at the start and a size of whole sides.
    {.name = "headerless image of one side",
     .args = {"img.fds"},
     .files = {{"img.fds", headerless({fixture::side({fixture::disk_header()})})}},
     .exit_code = 0,
     .out = listing::disk(0, listing::plain_header) + listing::done},
    {.name = "headerless image of two sides",
     .args = {"img.fds"},
     .files = {{"img.fds", headerless({fixture::side({fixture::disk_header()}), fixture::side({})})}},
     .exit_code = 0,
     .out = listing::disk(0, listing::plain_header) + empty_side_1 + listing::done},
    {.name = "headerless image one byte short",
     .args = {"img.fds"},
     .files = {{"img.fds", headerless({fixture::side({fixture::disk_header()})}).substr(0, fixture::side_size - 1)}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "headerless image one byte too many",
     .args = {"img.fds"},
     .files = {{"img.fds", headerless({fixture::side({fixture::disk_header()})}) + '\0'}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "a disk info block alone",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::disk_header()}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "the identification alone",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::disk_header().substr(0, 15)}},
     .exit_code = 5,
     .reports = {{"Bad file size!\n", 0}}},
    {.name = "the identification cut short",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::disk_header().substr(0, 14)}},
     .exit_code = 4,
     .reports = {{"Bad format at fwNES check!\n", 0}}},
    {.name = "a side whose identification differs in its last byte",
     .args = {"img.fds"},
     .files = {{"img.fds", headerless({fixture::side({fixture::disk_header({.id = "*NINTENDO-HVC+"})})})}},
     .exit_code = 4,
     .reports = {{"Bad format at fwNES check!\n", 0}}},
    {.name = "a side that begins with another block",
     .args = {"img.fds"},
     .files = {{"img.fds", headerless({fixture::side({fixture::file_amount(0), fixture::disk_header()})})}},
     .exit_code = 4,
     .reports = {{"Bad format at fwNES check!\n", 0}}},
    {.name = "a headerless image reads every side past the container's 255",
     .args = {"img.fds"},
     .files = {{"img.fds", headerless(many_sides(256))}},
     .exit_code = 0,
     .out = many_sides_listing(256) + listing::done},

    {.name = "an image that cannot be read",
     .args = {"/proc/self/mem"},
     .files = {},
     .exit_code = 5,
     .out = "",
     .reports = {"Bad file size!\n"}},
};

// The last row relies on Linux: /proc/self/mem opens, but a read from offset 0 fails because
// nothing is mapped at that address, and the core is expected to report a size error for it.
KIT_CASES(Container, core, rows);

#if KIT_TEST_COOKIE_STREAMS
// The listing is sidereel's product, so a console that loses part of it
// must not see "Success!". The console here keeps what it is given, up to
// its room, and can fail its first writes.
struct Console {
    // Bytes kept over the whole run, not for each write. The default, npos, sets no limit, and 0
    // refuses the first byte.
    std::size_t room = std::string::npos;
    int failing_writes = 0;  // the first ones fail with EIO, the later ones go through
    // The stream's error flag is set before the run, while its flushes go
    // through: glibc leaves a stream so once a write failed and a later
    // flush worked.
    bool error_flag = false;
    std::size_t buffer = BUFSIZ;
};

// What a console was given, apart from its rows: g++ 12 at -O3 takes a
// string left to its default in a row's nested initialiser for unset.
struct Screen {
    // A copy of the row's console, so counting failing_writes down leaves the row as it was.
    Console c;
    std::string got{};
};

// Gives a write-only stdio stream whose writes land in `screen`. The stream keeps the address of
// `screen`, so `screen` must outlive it. The caller closes the stream, and that can still write
// what is buffered.
std::FILE* open_console(Screen& screen) {
    Console& c = screen.c;
    // Zeroed, so the read, seek and close hooks are null and only the write hook below is in use.
    cookie_io_functions_t io{};
    // A lambda that captures nothing converts to the plain function pointer the C interface takes;
    // the screen therefore has to arrive through the cookie.
    io.write = [](void* cookie, const char* data, std::size_t size) -> ssize_t {
        auto& screen = *static_cast<Screen*>(cookie);
        Console& c = screen.c;
        // One failure is used up by each call, not by each byte, and a failed call keeps nothing
        // in `got`.
        if (c.failing_writes > 0) {
            --c.failing_writes;
            errno = EIO;
            return -1;
        }
        // The inner min keeps the unsigned subtraction from wrapping below zero. With room 10, 8
        // bytes held and 5 offered, n is 2: two bytes are kept and the write comes back short.
        // With no room left n is 0.
        std::size_t n = std::min(size, c.room - std::min(c.room, screen.got.size()));
        screen.got.append(data, n);
        // Set for a partly accepted write as well, since stdio counts a short write as failed and
        // the reason must be there by then.
        if (n < size) errno = ENOSPC;
        return n == 0 ? -1 : static_cast<ssize_t>(n);
    };
    std::FILE* f = fopencookie(&screen, "w", io);
    // Has to come before the fgetc below, because C allows setvbuf only before other operations on
    // a stream.
    std::setvbuf(f, nullptr, _IOFBF, c.buffer);
    if (c.error_flag) {
        // The failed read sets the flag without calling the write hook, so the console has
        // received nothing yet and its counters are untouched.
        std::fgetc(f);  // a stream open only for writing fails a read
        // Guards the row's premise: with the flag clear the run would be an ordinary one.
        EXPECT_TRUE(std::ferror(f));
    }
    return f;
}

// One run over files_image: the arguments, the console it prints to, and what must be left on both
// streams and on disk. `console` holds only settings; what it receives is kept in Screen.
struct ListingRow {
    std::string name;
    std::vector<std::string> args;
    Console console;
    int exit_code;
    std::optional<std::string> out;  // what reached the console, when it is certain
    std::string err;                 // standard error, whole
    std::vector<kit::test::File> expect = {};
};

// GoogleTest finds this through the argument's namespace and prints the name in place of the row's
// raw bytes.
void PrintTo(const ListingRow& r, std::ostream* os) { *os << r.name; }

// Two sides of files, so that the listing runs over several small buffers.
const std::string files_image = fixture::image(
    {fixture::side({fixture::disk_header(), fixture::file(0, "KYODAKU-", "abc"), fixture::file(1, "MAIN    ", "de")}),
     fixture::side({fixture::file(0, "CHR     ", "f")})});

// Builds the listing expected for files_image; with `writing` each file also gets the line for its
// write-out, as a run with "-o" prints it.
std::string files_listing(bool writing) {
    // Puts one decimal digit after "$0" and "$1", so it holds for numbers 0 to 9 only: number 1
    // gives "$01" and "$11". `side` and `file_name` matter only when `writing` is set.
    auto file = [&](int side, int number, const char* name, const char* size, const char* file_name) {
        return listing::file_header({"$0" + std::to_string(number), "$1" + std::to_string(number), name, "$6000", size,
                                     "Program (PRAM)"}) +
               listing::file(name, writing ? listing::written(side, file_name) : "");
    };
    // File numbers start again at 0 on side 1, and blanks in a name turn into underscores in the
    // file name: "MAIN" with four blanks gives MAIN____.BIN.
    return listing::disk(0, listing::plain_header + file(0, 0, "KYODAKU-", "$0003", "KYODAKU-.BIN") +
                                file(0, 1, "MAIN    ", "$0002", "MAIN____.BIN")) +
           listing::disk(1, file(1, 0, "CHR     ", "$0001", "CHR_____.BIN"));
}

const std::string listed = files_listing(false);
const std::string written = files_listing(true);
// Ends at the colon, so each row can add the system's text for the errno it expects.
const std::string lost = "Error writing to standard output!\n: ";

class Listing : public ::testing::TestWithParam<ListingRow> {};

TEST_P(Listing, Row) {
    ListingRow r = GetParam();
    kit::test::ScratchDir dir;
    dir.write("img.fds", files_image);
    Screen screen{r.console};
    std::FILE* out = open_console(screen);
    kit::test::Outcome o = kit::test::run_in(dir, core, r.args, out);
    // Closing flushes what is still buffered into `screen`, so `got` is complete only after this
    // line.
    std::fclose(out);
    EXPECT_EQ(o.exit_code, r.exit_code);
    // When a write fails on the way, what gets through depends on the buffering, so such a row
    // leaves `out` unset and the check on "Success!" below has to do.
    if (r.out) {
        EXPECT_EQ(screen.got, *r.out);
    }
    // Whatever the console kept, "Success!" only reaches it with exit 0.
    EXPECT_EQ(screen.got.ends_with(listing::done), r.exit_code == 0) << screen.got;
    EXPECT_EQ(o.err, r.err);
    for (const auto& f : r.expect) EXPECT_EQ(dir.read(f.path), f.bytes) << f.path;
}

// NoRoomForTheLastLine gives the console exactly the listing and its "End of FDS Disk Set" line,
// so not one byte after that line fits and exit 6 is due. ErrorFlagSetWhileFlushesWork expects the
// text for EIO though no write gives that error, so the core has to supply the reason itself.
// FilesAreWrittenThoughTheListingIsLost shows that a lost listing does not hold back the files:
// exit 6, yet all three are on disk.
const std::vector<ListingRow> listing_rows = {
    ListingRow{.name = "NoRoomAtAll",
               .args = {"img.fds"},
               .console = {.room = 0},
               .exit_code = 6,
               .out = "",
               .err = lost + "No space left on device\n"},
    ListingRow{.name = "NoRoomForTheLastLine",
               .args = {"img.fds"},
               .console = {.room = listed.size() + std::string("End of FDS Disk Set\n").size()},
               .exit_code = 6,
               .out = listed + listing::given_up,
               .err = lost + "No space left on device\n"},
    ListingRow{.name = "OneWriteFailedEarlier",
               .args = {"img.fds"},
               .console = {.failing_writes = 1, .buffer = 256},
               .exit_code = 6,
               .out = std::nullopt,
               .err = lost + "Input/output error\n"},
    ListingRow{.name = "ErrorFlagSetWhileFlushesWork",
               .args = {"img.fds"},
               .console = {.error_flag = true},
               .exit_code = 6,
               .out = listed + listing::given_up,
               .err = lost + "Input/output error\n"},
    ListingRow{.name = "RoomForAll",
               .args = {"img.fds"},
               .console = {.buffer = 256},
               .exit_code = 0,
               .out = listed + listing::done,
               .err = ""},
    ListingRow{
        .name = "FilesAreWrittenThoughTheListingIsLost",
        .args = {"img.fds", "-o"},
        .console = {.room = 0},
        .exit_code = 6,
        .out = "",
        .err = lost + "No space left on device\n",
        .expect = {{"DISK_00/KYODAKU-.BIN", "abc"}, {"DISK_00/MAIN____.BIN", "de"}, {"DISK_01/CHR_____.BIN", "f"}}},
    ListingRow{.name = "FilesAndListingWhole",
               .args = {"img.fds", "-o"},
               .console = {},
               .exit_code = 0,
               .out = written + listing::done,
               .err = ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, Listing, ::testing::ValuesIn(listing_rows), kit::test::RowName{});
#endif

}  // namespace
