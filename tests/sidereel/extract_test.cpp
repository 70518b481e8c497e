// Writing files out under "-o": the directory tree, the file names, and
// every failure on the way, provoked with what root cannot get past.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/diskimage.h"
#include "sidereel/extract.h"
#include "sidereel/sidereel.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"
#include "tests/sidereel/listing.h"

namespace fs = std::filesystem;

namespace {

using kit::test::bytes;
using kit::test::Case;

// The core, which must also give the caller its working directory back,
// however the run ends.
int returning_home(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    // The path is taken at the start of each run, so it is whatever directory the harness has
    // entered by then. A run with a base directory goes into it, and the core has to undo that
    // itself. The check does not stop the test, so the exit code still reaches the row.
    fs::path before = fs::current_path();
    int code = sidereel::run(args, out, err);
    EXPECT_EQ(fs::current_path(), before) << "the run left the working directory changed";
    return code;
}

// Rows that use this name rather than sidereel::run get the working directory check with every
// run.
const kit::test::Core core = returning_home;

// One file of a side: header and data block, and what its write-out prints.
struct Entry {
    // Longer names are cut to eight bytes by padded().
    std::string name;  // padded with NUL bytes to eight
    std::string contents;
    // Only listing_of reads this; image_of ignores it. An empty string means that the file is
    // listed without any attempt to write it.
    std::string writeout = "";
};

using Sides = std::vector<std::vector<Entry>>;

// resize works both ways: "CHR" gets five NUL bytes, and a name of more than eight bytes loses its
// end.
std::string padded(std::string name) {
    name.resize(8, '\0');
    return name;
}

// The format must take exactly one unsigned value. The buffer holds 15 characters and the
// terminator, and anything longer is cut; the widest result used here is five characters, such as
// "$FFFF".
std::string hex(const char* format, unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The second value is the number plus 0x10, so the file numbered 1 lists "$01" and "$11". That
// offset, the address $6000 and the program type must agree with what fixture::file writes when
// given only a number, a name and contents, since image_of passes nothing else.
std::string header_lines(int number, const Entry& e) {
    return listing::file_header({hex("$%02X", number), hex("$%02X", number + 0x10), padded(e.name), "$6000",
                                 hex("$%04X", static_cast<unsigned>(e.contents.size())), "Program (PRAM)"});
}

// The sides hold files only, with no disk info or file amount block, and file numbers start again
// at 0 on each side. Such an image needs its container: without one, side 0 has to begin with a
// disk info block.
std::string image_of(const Sides& sides) {
    std::vector<std::string> built;
    for (const auto& side : sides) {
        std::vector<std::string> blocks;
        int number = 0;
        for (const auto& e : side) blocks.push_back(fixture::file(number++, padded(e.name), e.contents));
        built.push_back(fixture::side(blocks));
    }
    return fixture::image(built);
}

// This walks the sides in the same way as image_of and must keep the same numbering, since rows
// build the input with one and the expected output with the other. A side without files still gets
// its disk section.
std::string listing_of(const Sides& sides) {
    std::string out;
    int n = 0;
    for (const auto& side : sides) {
        std::string body;
        int number = 0;
        for (const auto& e : side) {
            body += header_lines(number++, e);
            // The name is shown up to its first NUL byte: {'x', 0, 'y', 'z'} gives "x". Without a
            // NUL, find returns npos and substr takes the whole name.
            body += listing::file(e.name.substr(0, e.name.find('\0')), e.writeout);
        }
        out += listing::disk(n++, body);
    }
    return out;
}

std::string written(int side, const std::string& file_name) { return listing::written(side, file_name); }

// This line comes out before the file is opened, so it also stands in front of a failure.
const std::string printing = "Printing file from disk 0...\n";
// The write-out lines of a file that could not be opened. Files after it, on later sides too, are
// listed with no write-out lines.
const std::string cancelled = printing + "Cancelling all file write-outs!\n";
const std::string cancelled_1 = "Printing file from disk 1...\nCancelling all file write-outs!\n";

// The same two sides, with the write-out lines of a good run or of none.
Sides two_sides(bool writing) {
    // With writing false every write-out is empty, which is the listing expected when the
    // directory could not be made.
    auto w = [&](int side, const char* name) { return writing ? written(side, name) : std::string(); };
    // The three names cover a full eight bytes, trailing blanks that turn into underscores, and
    // NUL padding that is dropped. The zero byte inside MAIN shows that contents are written by
    // length and do not end at a NUL.
    return {{{"KYODAKU-", "abc", w(0, "KYODAKU-.BIN")}, {"MAIN    ", bytes({0x01, 0x00, 0x02}), w(0, "MAIN____.BIN")}},
            {{"CHR", std::string(70, '\x55'), w(1, "CHR.BIN")}}};
}

// The two values differ only in their write-out lines, so image_of gives the same bytes for both,
// and rows pick one by the output they expect.
const Sides written_two = two_sides(true);
const Sides listed_two = two_sides(false);

// clang-format off
const std::vector<kit::test::File> two_files = {
    {"DISK_00/KYODAKU-.BIN", "abc"}, {"DISK_00/MAIN____.BIN", bytes({0x01, 0x00, 0x02})},
    {"DISK_01/CHR.BIN", std::string(70, '\x55')}};
// clang-format on

std::vector<kit::test::File> under(const std::string& base, std::vector<kit::test::File> files) {
    // The list is taken by value, so the prefix goes onto a copy and two_files stays usable for
    // other rows.
    for (auto& f : files) f.path = base + "/" + f.path;
    return files;
}

// Only the first file of side 0 gets as far as its write-out.
const Sides failing_first = {{{"KYODAKU-", "abc", cancelled}, {"MAIN    ", "d"}}, {{"CHR", "e"}}};

// The run ends in the middle of side 0, so the text is put together by hand and stops after the
// progress line. The contents count only through their size: "abc" lists $0003, and the 10000
// bytes of big list $2710.
std::string stopped_at_first(const std::string& contents) {
    Entry first{"KYODAKU-", contents};
    return "Disk 0:\n" + header_lines(0, first) + "File KYODAKU-\n" + printing;
}

// Opening /dev/full succeeds, and writing to it fails with ENOSPC. The link therefore carries the
// run past the open and makes it fail later, even for root. The paths are relative, so this has to
// run inside the scratch directory, before the core looks for DISK_00.
void full_device_in_first_side() {
    fs::create_directory("DISK_00");
    fs::create_symlink("/dev/full", "DISK_00/KYODAKU-.BIN");
}

// Blanks, separators and the tab become underscores, a NUL ends the name, and bytes from 0x80 up
// are kept. The last two names are the same once padded: both give an empty stem, so the first
// file is ".BIN" and the second takes the suffix, "_2.BIN".
const Sides names = {{{"AB      ", "1", written(0, "AB______.BIN")},
                      {"A/B\\C:D\t", "2", written(0, "A_B_C_D_.BIN")},
                      {bytes({'x', 0, 'y', 'z'}), "3", written(0, "x.BIN")},
                      {bytes({0xC3, 0xA9, 0xA0, 0x85}), "4", written(0, bytes({0xC3, 0xA9, 0xA0, 0x85}) + ".BIN")},
                      {"", "5", written(0, ".BIN")},
                      {bytes({0, 0, 0, 0, 0, 0, 0, 0}), "6", written(0, "_2.BIN")}}};

// The first file keeps the plain name and the suffixes start at 2.
const Sides same_names = {{{"SAMENAME", "1", written(0, "SAMENAME.BIN")},
                           {"SAMENAME", "2", written(0, "SAMENAME_2.BIN")},
                           {"SAMENAME", "3", written(0, "SAMENAME_3.BIN")}}};

// The third file's own name is A_2, which the second already took, so it becomes A_2_2. The fourth
// finds A and A_2 both taken and gets A_3. Suffixes must be checked against all names written on
// the side, not just counted per name.
const Sides suffix_taken = {{{"A", "1", written(0, "A.BIN")},
                             {"A", "2", written(0, "A_2.BIN")},
                             {"A_2", "3", written(0, "A_2_2.BIN")},
                             {"A", "4", written(0, "A_3.BIN")}}};

// The names differ on the disk but not as file names, so duplicates have to be looked for after
// blanks are replaced.
const Sides names_that_meet = {{{"A B", "1", written(0, "A_B.BIN")}, {"A_B", "2", written(0, "A_B_2.BIN")}}};

// The names taken are kept per side: A.BIN on side 1 gets no suffix, because it goes into another
// directory.
const Sides one_name_two_sides = {{{"A", "1", written(0, "A.BIN")}}, {{"A", "2", written(1, "A.BIN")}}};

// Used with both files already in place. Only names written in the same run count as taken;
// otherwise the new files would become A_3 and A_4.
const Sides twice = {{{"A", "new1", written(0, "A.BIN")}, {"A", "new2", written(0, "A_2.BIN")}}};

Sides eleven_sides() {
    Sides sides(11);
    // Directory numbers are hexadecimal, so the side with index 10 goes to DISK_0A.
    sides[10] = {{"LAST", "z", written(10, "LAST.BIN")}};
    return sides;
}

// A headerless image has no count to stop at 255 sides: the 257th side's
// directory takes a third digit.
const int past_the_count = 257;
const Entry last_file = {"LAST", "z", written(past_the_count - 1, "LAST.BIN")};

std::string headerless_past_the_count() {
    std::vector<std::string> sides(past_the_count, fixture::side({}));
    // Without a container, side 0 must begin with a disk info block for the image to be accepted.
    sides[0] = fixture::side({fixture::disk_header()});
    sides.back() = fixture::side({fixture::file(0, padded(last_file.name), last_file.contents)});
    // image() serves only to join the sides. Its first 16 bytes are cut off, and with them a side
    // count that one byte could not hold.
    return fixture::image(sides).substr(16);
}

std::string headerless_past_the_count_listing() {
    // Side 0 lists its disk info block, sides 1 to 255 are empty, and the file is on side 256.
    std::string out = listing::disk(0, listing::plain_header);
    for (int n = 1; n < past_the_count - 1; ++n) out += listing::disk(n);
    return out +
           listing::disk(past_the_count - 1, header_lines(0, last_file) + listing::file("LAST", last_file.writeout));
}

// The size says 0xFFFF, or 65535 bytes, more than a whole side of 65500, so the file cannot fit
// wherever its header stands.
const std::string too_long =
    fixture::image({fixture::side({fixture::file_header(0, "HUGE    ", 0xFFFF), fixture::file_data("abc")})});
// The file header is still listed, but no file line or write-out follows it.
const std::string too_long_listing =
    listing::disk(0, listing::file_header({"$00", "$10", "HUGE    ", "$6000", "$FFFF", "Program (PRAM)"}));

// Three bytes can wait in a stream's buffer until it is closed. 10000 bytes are more than a common
// buffer of 4096 or 8192 holds, so part of them reaches the device earlier, and the failure of
// that write must not be lost.
const std::string big(10000, 'b');

// Names that Windows would take as a device or refuse, with the file each
// gives on a POSIX system and on Windows, where it must land as an ordinary
// file of its side all the same.
struct PlatformName {
    std::string name;
    std::string posix;
    std::string windows;
};

// clang-format off
const std::vector<PlatformName> device_like = {
    {"CON", "CON.BIN", "CON_.BIN"},           {"aux.txt", "aux.txt.BIN", "aux_.txt.BIN"},
    {"LPT1", "LPT1.BIN", "LPT1_.BIN"},        {"com9.x", "com9.x.BIN", "com9_.x.BIN"},
    {"NUL.", "NUL..BIN", "NUL_..BIN"},        {"PRN", "PRN.BIN", "PRN_.BIN"},
    {"a<b>c", "a<b>c.BIN", "a_b_c.BIN"},      {"\"|?*", "\"|?*.BIN", "____.BIN"},
    {"CONSOLE", "CONSOLE.BIN", "CONSOLE.BIN"}, {"COM0", "COM0.BIN", "COM0.BIN"}};
// clang-format on

std::string here(const PlatformName& n) { return kit::test::platform::choose(n.posix, n.windows); }

// Windows' file names ignore case: there the second name takes a suffix
// instead of replacing the first file.
const Sides case_pair = {
    {{"main", "1", written(0, "main.BIN")},
     {"MAIN", "2", written(0, kit::test::platform::choose<std::string>("MAIN.BIN", "MAIN_2.BIN"))}}};

// Each file holds its own disk name and an exclamation mark, as in "CON!", so contents that landed
// under the wrong file name are noticed.
Sides device_like_side() {
    Sides sides(1);
    for (const auto& n : device_like) sides[0].push_back({n.name, n.name + "!", written(0, here(n))});
    return sides;
}

// The names come from here() as in device_like_side(), so the expected files and the expected
// listing follow the same platform.
std::vector<kit::test::File> device_like_files() {
    std::vector<kit::test::File> files;
    for (const auto& n : device_like) files.push_back({"DISK_00/" + here(n), n.name + "!"});
    return files;
}

// The image and the expected listing of a row mostly come from the same Sides value, so change
// that and not one half. Exit code 0 means that the listing ended without giving up, even past a
// bad block or a file too long for its side. 5 is a refused image, 6 a run that gave up writing
// but went on listing, and -1 a run broken off by a failed close. A report paired with 0 carries
// no system reason. Failures come from wrong kinds of file in the way, since permission bits do
// not stop root.
const std::vector<Case> rows = {
    {.name = "side directories in the current directory",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(written_two)}},
     .exit_code = 0,
     .out = listing_of(written_two) + listing::done,
     .expect = two_files},
    {.name = "base directory is made and entered",
     .args = {"img.fds", "-o", "out"},
     .files = {{"img.fds", image_of(written_two)}},
     .exit_code = 0,
     .out = listing_of(written_two) + listing::done,
     .expect = under("out", two_files),
     .absent = {"DISK_00"}},
    {.name = "existing base directory is entered",
     .args = {"img.fds", "-o", "out"},
     .files = {{"img.fds", image_of(written_two)}, {"out/keep", "k"}},
     .exit_code = 0,
     .out = listing_of(written_two) + listing::done,
     .expect = under("out", {two_files[0], two_files[1], two_files[2], {"keep", "k"}})},
    {.name = "image path is taken from the start directory",
     .args = {"in/img.fds", "-o", "out"},
     .files = {{"in/img.fds", image_of(written_two)}},
     .exit_code = 0,
     .out = listing_of(written_two) + listing::done,
     .expect = under("out", two_files),
     .absent = {"in/out"}},
    {.name = "base directory without its parent",
     .args = {"img.fds", "-o", "no/such"},
     .files = {{"img.fds", image_of(listed_two)}},
     .exit_code = 6,
     .out = listing_of(listed_two) + listing::given_up,
     .reports = {{"Could not create base directory.  Cannot write files.\n", ENOENT}},
     .absent = {"no", "DISK_00"}},
    {.name = "base directory path is a regular file",
     .args = {"img.fds", "-o", "out"},
     .files = {{"img.fds", image_of(listed_two)}, {"out", "x"}},
     .exit_code = 6,
     .out = listing_of(listed_two) + listing::given_up,
     .reports = {{"Could not create base directory.  Cannot write files.\n", EEXIST}},
     .expect = {{"out", "x"}},
     .absent = {"DISK_00"}},
    {.name = "existing side directory: same names replaced, others kept",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(written_two)},
               {"DISK_00/KYODAKU-.BIN", "old contents"},
               {"DISK_00/OTHER.BIN", "o"}},
     .exit_code = 0,
     .out = listing_of(written_two) + listing::done,
     .expect = {{"DISK_00/KYODAKU-.BIN", "abc"}, {"DISK_00/OTHER.BIN", "o"}}},
    {.name = "regular file where the first side directory goes",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(listed_two)}, {"DISK_00", "x"}},
     .exit_code = 6,
     .out = listing_of(listed_two) + listing::given_up,
     .reports = {{"Cannot create directory DISK_00!  Cannot write files.\n", EEXIST}},
     .expect = {{"DISK_00", "x"}},
     .absent = {"DISK_01"}},
    {.name = "regular file where the second side directory goes",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of({written_two[0], listed_two[1]})}, {"DISK_01", "x"}},
     .exit_code = 6,
     .out = listing_of({written_two[0], listed_two[1]}) + listing::given_up,
     .reports = {{"Cannot create directory DISK_01!  Cannot write files.\n", EEXIST}},
     .expect = {{"DISK_00/KYODAKU-.BIN", "abc"}, {"DISK_01", "x"}}},
    {.name = "open failure cancels every later write-out",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(failing_first)}},
     .exit_code = 6,
     .out = listing_of(failing_first) + listing::given_up,
     .reports = {{"Could not open KYODAKU-.BIN for writing!\n", EISDIR}},
     .absent = {"DISK_00/MAIN____.BIN", "DISK_01"},
     .setup = [] { fs::create_directories("DISK_00/KYODAKU-.BIN"); }},
    {.name = "failed close ends the run",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of({{{"KYODAKU-", "abc"}, {"MAIN", "d"}}, {}})}},
     .exit_code = -1,
     .out = stopped_at_first("abc"),
     .reports = {{"Ouch, error while closing out file\n", ENOSPC}, {"Aborting program\n", ENOSPC}},
     .absent = {"DISK_00/MAIN.BIN", "DISK_01"},
     .setup = full_device_in_first_side},
    {.name = "short write ends the run",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of({{{"KYODAKU-", big}, {"MAIN", "d"}}, {}})}},
     .exit_code = -1,
     .out = stopped_at_first(big),
     .reports = {{"Ouch, error while closing out file\n", ENOSPC}, {"Aborting program\n", ENOSPC}},
     .absent = {"DISK_00/MAIN.BIN", "DISK_01"},
     .setup = full_device_in_first_side},
    {.name = "empty file of size zero",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of({{{"EMPTY", "", written(0, "EMPTY.BIN")}}})}},
     .exit_code = 0,
     .out = listing_of({{{"EMPTY", "", written(0, "EMPTY.BIN")}}}) + listing::done,
     .expect = {{"DISK_00/EMPTY.BIN", ""}}},
    {.name = "names become file names of their side",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(names)}},
     .exit_code = 0,
     .out = listing_of(names) + listing::done,
     .expect = {{"DISK_00/AB______.BIN", "1"},
                {"DISK_00/A_B_C_D_.BIN", "2"},
                {"DISK_00/x.BIN", "3"},
                {"DISK_00/" + bytes({0xC3, 0xA9, 0xA0, 0x85}) + ".BIN", "4"},
                {"DISK_00/.BIN", "5"},
                {"DISK_00/_2.BIN", "6"}}},
    {.name = "device and reserved names land as ordinary files",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(device_like_side())}},
     .exit_code = 0,
     .out = listing_of(device_like_side()) + listing::done,
     .expect = device_like_files()},
    {.name = "names apart only in case",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(case_pair)}},
     .exit_code = 0,
     .out = listing_of(case_pair) + listing::done,
     .expect = {{"DISK_00/main.BIN", "1"},
                {kit::test::platform::choose<std::string>("DISK_00/MAIN.BIN", "DISK_00/MAIN_2.BIN"), "2"}}},
    {.name = "file data past the side writes nothing",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", too_long}},
     .exit_code = 0,
     .out = too_long_listing + listing::done,
     .reports = {{"Not enough room for file on disk!\n", 0}},
     .absent = {"DISK_00/HUGE____.BIN"}},
    {.name = "eleventh side goes to DISK_0A",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(eleven_sides())}},
     .exit_code = 0,
     .out = listing_of(eleven_sides()) + listing::done,
     .expect = {{"DISK_0A/LAST.BIN", "z"}},
     .absent = {"DISK_10"}},
    {.name = "a headerless image's 257th side goes to DISK_100",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", headerless_past_the_count()}},
     .exit_code = 0,
     .out = headerless_past_the_count_listing() + listing::done,
     .expect = {{"DISK_100/LAST.BIN", "z"}}},

    // A later file of a name already written on its side.
    {.name = "same name thrice on one side",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(same_names)}},
     .exit_code = 0,
     .out = listing_of(same_names) + listing::done,
     .expect = {{"DISK_00/SAMENAME.BIN", "1"}, {"DISK_00/SAMENAME_2.BIN", "2"}, {"DISK_00/SAMENAME_3.BIN", "3"}}},
    {.name = "a name taken by a suffix moves on",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(suffix_taken)}},
     .exit_code = 0,
     .out = listing_of(suffix_taken) + listing::done,
     .expect =
         {{"DISK_00/A.BIN", "1"}, {"DISK_00/A_2.BIN", "2"}, {"DISK_00/A_2_2.BIN", "3"}, {"DISK_00/A_3.BIN", "4"}}},
    {.name = "names that meet once made safe",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(names_that_meet)}},
     .exit_code = 0,
     .out = listing_of(names_that_meet) + listing::done,
     .expect = {{"DISK_00/A_B.BIN", "1"}, {"DISK_00/A_B_2.BIN", "2"}}},
    {.name = "one name on two sides",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(one_name_two_sides)}},
     .exit_code = 0,
     .out = listing_of(one_name_two_sides) + listing::done,
     .expect = {{"DISK_00/A.BIN", "1"}, {"DISK_01/A.BIN", "2"}},
     .absent = {"DISK_01/A_2.BIN"}},
    {.name = "files of an earlier run are replaced",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(twice)}, {"DISK_00/A.BIN", "old1"}, {"DISK_00/A_2.BIN", "old2"}},
     .exit_code = 0,
     .out = listing_of(twice) + listing::done,
     .expect = {{"DISK_00/A.BIN", "new1"}, {"DISK_00/A_2.BIN", "new2"}},
     .absent = {"DISK_00/A_3.BIN"}},

    // Writing out given up: the listing ends, but without success.
    {.name = "no sides and a base that cannot be made",
     .args = {"img.fds", "-o", "no/such"},
     .files = {{"img.fds", fixture::image({})}},
     .exit_code = 6,
     .out = listing::given_up,
     .reports = {"Could not create base directory.  Cannot write files.\n"},
     .absent = {"no"}},
    {.name = "a refused image keeps its own exit code after a failed base",
     .args = {"img.fds", "-o", "no/such"},
     .files = {{"img.fds", "FDS\x1A"}},
     .exit_code = 5,
     .out = "",
     .reports = {"Could not create base directory.  Cannot write files.\n", {"Bad file size!\n", 0}}},
    {.name = "an open failure on the second side keeps the first side's files",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of({written_two[0], {{"CHR", "e", cancelled_1}}})}},
     .exit_code = 6,
     .out = listing_of({written_two[0], {{"CHR", "e", cancelled_1}}}) + listing::given_up,
     .reports = {"Could not open CHR.BIN for writing!\n"},
     .expect = {two_files[0], two_files[1]},
     .setup = [] { fs::create_directories("DISK_01/CHR.BIN"); }},
    {.name = "a bad block is no failure of the write-out",
     .args = {"img.fds", "-o"},
     .files = {{"img.fds", image_of(written_two).replace(16 + 65500, 1, 1, '\x07')}},
     .exit_code = 0,
     .out = listing_of({written_two[0]}) + listing::disk(1) + listing::done,
     .reports = {{"Unknown/Invalid block type at disk 1 byte 0000!\n", 0}},
     .expect = {two_files[0], two_files[1]},
     .absent = {"DISK_01/CHR.BIN"}},
};

// The rows run through returning_home, so the failing ones also check that the working directory
// is restored.
KIT_CASES(Extract, core, rows);

// The whole tree a run leaves, where empty directories matter.
struct TreeRow {
    std::string name;
    std::vector<std::string> args;
    std::vector<kit::test::File> files;
    int exit_code;
    // The list must be in the byte order of std::sort, where capitals come before small letters:
    // "DISK_01/" stands before "img.fds". The input image belongs in it as well.
    std::vector<std::string> tree;  // every path, directories with a trailing slash
};

void PrintTo(const TreeRow& r, std::ostream* os) { *os << r.name; }

// The directory itself is not in the result. The iterator gives no fixed order, so the paths are
// sorted before they are compared.
std::vector<std::string> tree_of(const kit::test::ScratchDir& dir) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        // generic_string uses forward slashes on Windows too, so one expected list serves all
        // platforms.
        std::string path = fs::relative(entry.path(), dir.path()).generic_string();
        if (entry.is_directory()) path += '/';
        paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class Tree : public ::testing::TestWithParam<TreeRow> {};

TEST_P(Tree, Row) {
    const TreeRow& r = GetParam();
    kit::test::ScratchDir dir;
    for (const auto& f : r.files) dir.write(f.path, f.bytes);
    kit::test::Outcome o = kit::test::run_in(dir, core, r.args);
    EXPECT_EQ(o.exit_code, r.exit_code);
    // The comparison is of the whole tree, so a stray file or directory fails the row just as a
    // missing one does.
    EXPECT_EQ(tree_of(dir), r.tree);
}

// The second side has no files, which shows whether its directory depends on there being something
// to write.
const std::string one_file_then_none = image_of({{{"A", "a"}}, {}});

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, Tree, ::testing::Values(
    TreeRow{"ListingOnlyWritesNothing", {"img.fds"}, {{"img.fds", one_file_then_none}}, 0, {"img.fds"}},
    TreeRow{"SideWithoutFilesGetsItsDirectory", {"img.fds", "-o"}, {{"img.fds", one_file_then_none}}, 0,
            {"DISK_00/", "DISK_00/A.BIN", "DISK_01/", "img.fds"}},
    TreeRow{"BaseIsMadeBeforeTheContainerIsRefused", {"bad.fds", "-o", "out"}, {{"bad.fds", "FDS\x1A"}}, 5,
            {"bad.fds", "out/"}},
    TreeRow{"NoSidesMakeOnlyTheBase", {"img.fds", "-o", "out"}, {{"img.fds", fixture::image({})}}, 0,
            {"img.fds", "out/"}}),
    kit::test::RowName{});
// clang-format on

// An image without the container lists and extracts exactly as the same
// sides inside it: console, exit code and the whole tree, byte for byte.
struct FormsRow {
    std::string name;
    std::vector<std::string> args;
    // The first side must begin with a disk info block, or the headerless run would be refused and
    // the two could not agree.
    std::vector<std::string> sides;
    int exit_code;  // of both
};

void PrintTo(const FormsRow& r, std::ostream* os) { *os << r.name; }

struct FormRun {
    kit::test::Outcome outcome;
    // The image is left out because it is the one file that has to differ between the two runs, by
    // the 16 bytes of the container.
    std::vector<kit::test::File> tree;  // every path but the image's, directories with a trailing slash and no bytes
};

// Every run has a scratch directory of its own, so nothing from one form can turn up in the tree
// of the other. The tree is read before returning, while the directory still exists.
FormRun run_on(const std::vector<std::string>& args, const std::string& image) {
    kit::test::ScratchDir dir;
    dir.write("img.fds", image);
    FormRun r{kit::test::run_in(dir, core, args), {}};
    for (const std::string& path : tree_of(dir))
        if (path != "img.fds") r.tree.push_back({path, path.ends_with('/') ? std::string() : dir.read(path)});
    return r;
}

class Forms : public ::testing::TestWithParam<FormsRow> {};

TEST_P(Forms, ListAndExtractAlike) {
    const FormsRow& r = GetParam();
    // The headerless image is cut from the container, so both runs see the same side bytes.
    const std::string container = fixture::image(r.sides);
    FormRun fwnes = run_on(r.args, container);
    FormRun headerless = run_on(r.args, container.substr(16));
    // Both codes are checked against the row. Comparing them only with each other would let two
    // equal failures pass.
    EXPECT_EQ(fwnes.outcome.exit_code, r.exit_code);
    EXPECT_EQ(headerless.outcome.exit_code, r.exit_code);
    EXPECT_EQ(headerless.outcome.out, fwnes.outcome.out);
    // Positions in reports must count from the start of the side, as in "disk 1 byte 0000".
    // Counted from the start of the image they would be 16 apart.
    EXPECT_EQ(headerless.outcome.err, fwnes.outcome.err);
    // The loop indexes both lists, so it may only run when they have the same length.
    ASSERT_EQ(headerless.tree.size(), fwnes.tree.size());
    for (std::size_t i = 0; i < fwnes.tree.size(); ++i) {
        EXPECT_EQ(headerless.tree[i].path, fwnes.tree[i].path);
        EXPECT_EQ(headerless.tree[i].bytes, fwnes.tree[i].bytes) << fwnes.tree[i].path;
    }
}

// Unlike the sides from image_of, these carry disk info and file amount blocks, so they can stand
// without a container.
const std::vector<std::string> game = {
    fixture::side({fixture::disk_header(), fixture::file_amount(2), fixture::file(0, "KYODAKU-", "abc"),
                   fixture::file(1, "MAIN    ", bytes({0x01, 0x00, 0x02}))}),
    fixture::side({fixture::disk_header({.side = 0x01}), fixture::file_amount(1),
                   fixture::file(0, "CHR     ", std::string(70, '\x55'))})};

// A side 0 that can begin a headerless image, and damaged sides after it:
// a file header whose file the next side holds, a bad block, a file too
// long for its side.
const std::vector<std::string> damaged = {
    fixture::side({fixture::disk_header(), fixture::file(0, "A", "a"), fixture::file_header(1, "CARRIED ", 2)}),
    fixture::side({fixture::file_data("x"), bytes({0x07})}),
    fixture::side({fixture::file_header(0, "HUGE    ", 0xFFFF), fixture::file_data("abc")})};

// This matches eleven_sides() except that side 0 has a disk info block, which the headerless form
// needs.
std::vector<std::string> eleven() {
    std::vector<std::string> sides(11, fixture::side({}));
    sides[0] = fixture::side({fixture::disk_header()});
    sides[10] = fixture::side({fixture::file(0, "LAST", "z")});
    return sides;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, Forms, ::testing::Values(
    FormsRow{"ListingOnly", {"img.fds"}, game, 0},
    FormsRow{"FilesInTheCurrentDirectory", {"img.fds", "-o"}, game, 0},
    FormsRow{"FilesUnderABase", {"img.fds", "-o", "out"}, game, 0},
    FormsRow{"DamagedSides", {"img.fds", "-o"}, damaged, 0},
    FormsRow{"ElevenSides", {"img.fds", "-o", "out"}, eleven(), 0},
    FormsRow{"BaseThatCannotBeMade", {"img.fds", "-o", "no/such"}, game, 6}),
    kit::test::RowName{});
// clang-format on

// A report where no call failed gives no reason: a directory the steps got
// past (one not there yet, and then made) must not be blamed by a later
// report.
struct ReasonRow {
    std::string name;
    std::vector<std::string> args;
    std::string image;
    // Compared exactly, so a reason that should not be there fails the row just like a missing
    // report.
    std::string err;  // standard error, whole
};

void PrintTo(const ReasonRow& r, std::ostream* os) { *os << r.name; }

class Reason : public ::testing::TestWithParam<ReasonRow> {};

TEST_P(Reason, Row) {
    kit::test::ScratchDir dir;
    dir.write("img.fds", GetParam().image);
    // Calls that succeed generally leave errno alone. An ENOENT left from looking for a directory
    // would therefore add ": No such file or directory" to a later report that has no failed call
    // behind it.
    EXPECT_EQ(kit::test::run_in(dir, core, GetParam().args).err, GetParam().err);
}

// The unknown type 0x07 is the first byte of side 0, hence disk 0 and byte 0000 in the report.
const std::string bad_block = fixture::image({fixture::side({bytes({0x07})})});
const std::string unknown_block = "Unknown/Invalid block type at disk 0 byte 0000!\n";
// The container counts two sides but holds one, so the image is refused for its size, which
// happens after the base directory has been made.
const std::string short_image = fixture::image({fixture::side(std::vector<std::string>{})}, 2);

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, Reason, ::testing::Values(
    ReasonRow{.name = "BlockAfterTheSideDirectoryWasMade",
              .args = {"img.fds", "-o"},
              .image = bad_block,
              .err = unknown_block},
    ReasonRow{.name = "SizeAfterTheBaseWasMade",
              .args = {"img.fds", "-o", "out"},
              .image = short_image,
              .err = "Bad file size!\n"},
    ReasonRow{.name = "BlockAfterTheBaseFailed",
              .args = {"img.fds", "-o", "no/such"},
              .image = bad_block,
              .err = "Could not create base directory.  Cannot write files.\n: No such file or directory\n" +
                     unknown_block}),
    kit::test::RowName{});
// clang-format on

struct StemRow {
    const char* name;
    std::string bytes;
    // The stem comes without ".BIN" and without any suffix for a duplicate; those are added to it
    // later.
    std::string stem;
};

void PrintTo(const StemRow& r, std::ostream* os) { *os << r.name; }

class FileStem : public ::testing::TestWithParam<StemRow> {};

// The name is cut at eight bytes and at the first NUL, and then white space and separators become
// underscores. The full stop stays: "a/b\c:d." gives "a_b_c_d.". The result can be empty, so
// callers must not count on a character being there.
TEST_P(FileStem, IsSafeInItsDirectory) { EXPECT_EQ(sidereel::file_stem(GetParam().bytes), GetParam().stem); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, FileStem, ::testing::Values(
    StemRow{"full name", "KYODAKU-", "KYODAKU-"},
    StemRow{"case kept, blank made safe", "MiXed 1 ", "MiXed_1_"},
    StemRow{"trailing blanks", "AB      ", "AB______"},
    StemRow{"every white space byte", "\t\n\v\f\r xy", "______xy"},
    StemRow{"separators", "a/b\\c:d.", "a_b_c_d."},
    StemRow{"ends at NUL", bytes({'a', 'b', 0, 'c', 'd', 'e', 'f', 'g'}), "ab"},
    StemRow{"only NUL", std::string(8, '\0'), ""},
    StemRow{"high bytes are not blank", bytes({0xA0, 0x85, 0xFF, 0x80, 'a', 'b', 'c', 'd'}),
            bytes({0xA0, 0x85, 0xFF, 0x80, 'a', 'b', 'c', 'd'})},
    StemRow{"eight bytes at most", "ABCDEFGHIJ", "ABCDEFGH"}),
    kit::test::RowName{});
// clang-format on

// The stem rule of Windows, which file_stem applies there only; the function
// itself is the same everywhere.
class WindowsStem : public ::testing::TestWithParam<StemRow> {};

// The function is called directly, so these rows also run on systems where file_stem does not use
// it. Windows ignores case and extension in device names, so the part before the first full stop
// decides, and the underscore goes right after it: "nul.txt" gives "nul_.txt", while "A.CON" and
// "CONSOLE" stay as they are. Port numbers count from 1 to 9, with superscript digits included.
// Reserved characters and bytes below 0x20 are replaced one for one, and 0x7F is kept.
TEST_P(WindowsStem, IsAnOrdinaryFile) { EXPECT_EQ(sidereel::windows_file_stem(GetParam().bytes), GetParam().stem); }

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, WindowsStem, ::testing::Values(
    StemRow{"ordinary name kept", "KYODAKU-", "KYODAKU-"},
    StemRow{"device of any case", "cOn", "cOn_"},
    StemRow{"every plain device", "AUX", "AUX_"},
    StemRow{"printer", "PRN", "PRN_"},
    StemRow{"null device", "NUL", "NUL_"},
    StemRow{"device with an extension", "nul.txt", "nul_.txt"},
    StemRow{"device before two full stops", "AUX.A.B", "AUX_.A.B"},
    StemRow{"numbered ports at both ends", "COM1", "COM1_"},
    StemRow{"last printer port", "lpt9", "lpt9_"},
    StemRow{"superscript port digit", "COM\xB9", "COM\xB9_"},
    StemRow{"console buffers", "CONOUT$", "CONOUT$_"},
    StemRow{"console input", "conin$.x", "conin$_.x"},
    StemRow{"port 0 is no device", "COM0", "COM0"},
    StemRow{"port 10 is no device", "LPT10", "LPT10"},
    StemRow{"a device name inside a longer word", "CONSOLE", "CONSOLE"},
    StemRow{"a device name after a full stop", "A.CON", "A.CON"},
    StemRow{"a device name with a letter in front", "XNUL", "XNUL"},
    StemRow{"every reserved byte", "<>:\"/\\|?", "________"},
    StemRow{"star", "a*", "a_"},
    StemRow{"control bytes", bytes({0x01, 0x1F, 0x7F, 'a'}), bytes({'_', '_', 0x7F, 'a'})},
    StemRow{"empty", "", ""}),
    kit::test::RowName{});
// clang-format on

}  // namespace
