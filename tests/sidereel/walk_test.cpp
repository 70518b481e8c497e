// The side walk: every block kind listed, every room check, and the pending
// name and size across blocks and sides.

#include <array>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/diskimage.h"
#include "sidereel/sidereel.h"
#include "sidereel/walk.h"
#include "tests/harness/harness.h"
#include "tests/sidereel/listing.h"

namespace {

using fixture::file_data;
using fixture::file_header;
using kit::test::bytes;
using kit::test::Case;
using listing::disk;

// Rows enter through sidereel::run with command-line arguments and an image file, not through the
// walk directly. The expected text therefore has to include what is printed around the sides, such
// as the closing lines in listing::done.
const kit::test::Core core = sidereel::run;

// An image of one side, whose count byte is 1, so the listing holds Disk 0 alone. Short block
// lists are followed by zero padding, and the first padding byte is the 0x00 end code that stops
// the walk.
std::string one(const std::vector<std::string>& blocks) { return fixture::image({fixture::side(blocks)}); }

// A file data block of `size` bytes after its header, to push the next block
// to 17 + size.
std::string padding(int size) {
    // The 17 bytes are 16 of file header and the 0x04 that opens the data block. To leave n bytes
    // at the end of a side that starts with this padding, pass 65500 - 17 - n: 65427 leaves 56,
    // just enough for a disk header, and 65428 leaves 55, one too few. After a disk header the
    // start moves by 56, so 65427 then fills the side exactly. The size must be from 0 to 65535,
    // since the header field holds 16 bits and a negative value would become a huge string length.
    return file_header(0, "PAD     ", size) + file_data(std::string(static_cast<std::size_t>(size), 'x'));
}

// What the listing shows for padding(), with its number 0, default address and kind 0. The size is
// passed as printed text and is not derived, so it must be changed together with the argument of
// padding(): 65427 goes with "$FF93" and 218 with "$00DA".
std::string padding_lines(const std::string& size) {
    return listing::file_header({"$00", "$10", "PAD     ", "$6000", size, "Program (PRAM)"}) +
           listing::file("PAD     ");
}

// Reported when the last block ends exactly at byte 65500 and no byte is left for an end code. The
// block itself is still listed and the run still succeeds. Rows where a block fails its own room
// check expect only that check's message, because the walk of the side stops there.
const std::string overflow = "Disk overflow?\nNot enough room on disk for exit byte!\n";

// Both sides end through padding, well before their full size. Side 0 uses 56 + 2 + 49 + 22 = 129
// bytes, where each file is 17 bytes plus its contents, so the end code is read at byte 129. Side
// 1 uses 56 + 2 + 81 = 139. The three files have kinds 2, 0 and 1, which covers each kind that has
// a printed name of its own.
const std::string typical = fixture::image({
    fixture::side({fixture::disk_header(), fixture::file_amount(2),
                   fixture::file(0, "KYODAKU-", std::string(32, '\x24'), 2, 0x2800),
                   fixture::file(1, "SRLMAIN ", bytes({0x78, 0xD8, 0x4C, 0x00, 0x80}), 0, 0x8000)}),
    fixture::side({fixture::disk_header({.side = 0x01}), fixture::file_amount(1),
                   fixture::file(0, "SRLCHR  ", std::string(64, '\x55'), 1, 0x0000)}),
});

// Written out in full without the listing helpers, so a mistake made in both a helper and the
// program still shows up here. Any change to a label or to spacing has to be made in this text as
// well as in listing.h. The two headers differ in the side byte alone, which shows twice: as the
// seventh value of the 10-byte check and as Side A or Side B.
const std::string typical_listing =
    "Disk 0:\n"
    "Header:\n"
    "10-Byte Check:                 $A4 $53 $52 $4C $20 $01 $00 $00 $00 $00 \n"
    "Manufacture Code:              $A4\n"
    "Game Name:                     SRL \n"
    "Game Version Number:           $01\n"
    "Side Number:                   Side A\n"
    "Disk Number:                   $00\n"
    "Err. 9:                        $00\n"
    "Err. 10:                       $00\n"
    "Boot Read File Code:           $0F\n"
    "Manufacture Permit Date (?):   2-21 in the year of Showa 61\n"
    "Create Date:                   11-27 in the year of Showa 62\n"
    "End of block\n"
    "\n"
    "File amount block:\n"
    "Number of files:               2\n"
    "End of block\n"
    "\n"
    "File Number:                   $00\n"
    "File ID Code:                  $10\n"
    "Filename:                      KYODAKU-\n"
    "File (Memory) Address:         $2800\n"
    "File Size:                     $0020\n"
    "File Kind:                     Name Table (VRAM)\n"
    "End of block\n"
    "\n"
    "File KYODAKU-\n"
    "End of file\n"
    "\n"
    "File Number:                   $01\n"
    "File ID Code:                  $11\n"
    "Filename:                      SRLMAIN \n"
    "File (Memory) Address:         $8000\n"
    "File Size:                     $0005\n"
    "File Kind:                     Program (PRAM)\n"
    "End of block\n"
    "\n"
    "File SRLMAIN \n"
    "End of file\n"
    "\n"
    "End of disk\n"
    "\n"
    "\n"
    "\n"
    "Disk 1:\n"
    "Header:\n"
    "10-Byte Check:                 $A4 $53 $52 $4C $20 $01 $01 $00 $00 $00 \n"
    "Manufacture Code:              $A4\n"
    "Game Name:                     SRL \n"
    "Game Version Number:           $01\n"
    "Side Number:                   Side B\n"
    "Disk Number:                   $00\n"
    "Err. 9:                        $00\n"
    "Err. 10:                       $00\n"
    "Boot Read File Code:           $0F\n"
    "Manufacture Permit Date (?):   2-21 in the year of Showa 61\n"
    "Create Date:                   11-27 in the year of Showa 62\n"
    "End of block\n"
    "\n"
    "File amount block:\n"
    "Number of files:               1\n"
    "End of block\n"
    "\n"
    "File Number:                   $00\n"
    "File ID Code:                  $10\n"
    "Filename:                      SRLCHR  \n"
    "File (Memory) Address:         $0000\n"
    "File Size:                     $0040\n"
    "File Kind:                     Character (CRAM)\n"
    "End of block\n"
    "\n"
    "File SRLCHR  \n"
    "End of file\n"
    "\n"
    "End of disk\n"
    "\n"
    "\n"
    "\n"
    "End of FDS Disk Set\n"
    "Success!\n";

// Exactly eight bytes, as a file header needs, with NULs at positions 2 and 5 and two bytes above
// 0x7F. It is built from a byte list because a std::string made from a plain literal would end at
// the first NUL. The header line must print all eight bytes, while the file line stops after "AB".
const std::string name_with_nul = bytes({'A', 'B', 0x00, 0xC3, 0x9F, 0x00, 'E', 'F'});

// Namespace-scope objects are initialised in order of declaration, so the strings used here must
// stay above the table. Each row expects exit code 0 and the success lines, even where a block is
// reported as bad: a fault ends its side, not the run. Many rows put a file amount block after the
// point under test, because whether it is listed shows where the walk went on or stopped. In the
// last row, a carried size of 5 would step over that block and its lines would be missing. The
// unknown code sits at 56 + 17 + 218 = 291, printed in hex as 0123.
const std::vector<Case> rows = {
    {.name = "typical two sides",
     .args = {"img.fds"},
     .files = {{"img.fds", typical}},
     .exit_code = 0,
     .out = typical_listing},

    // Ends of a side and room checks.
    {.name = "side opening with end code 00",
     .args = {"img.fds"},
     .files = {{"img.fds", one({bytes({0x00}), fixture::file_amount(1)})}},
     .exit_code = 0,
     .out = disk(0) + listing::done},
    {.name = "side opening with end code FF",
     .args = {"img.fds"},
     .files = {{"img.fds", one({"\xFF", fixture::file_amount(1)})}},
     .exit_code = 0,
     .out = disk(0) + listing::done},
    {.name = "blocks fill the side exactly",
     .args = {"img.fds"},
     .files = {{"img.fds", one({fixture::disk_header(), padding(65427)})}},
     .exit_code = 0,
     .out = disk(0, listing::plain_header + padding_lines("$FF93")) + listing::done,
     .reports = {{overflow, 0}}},
    {.name = "disk header fits in the last 56 bytes",
     .args = {"img.fds"},
     .files = {{"img.fds", one({padding(65427), fixture::disk_header()})}},
     .exit_code = 0,
     .out = disk(0, padding_lines("$FF93") + listing::plain_header) + listing::done,
     .reports = {{overflow, 0}}},
    {.name = "disk header one byte too late",
     .args = {"img.fds"},
     .files = {{"img.fds", one({padding(65428), "\x01"})}},
     .exit_code = 0,
     .out = disk(0, padding_lines("$FF94")) + listing::done,
     .reports = {{"Not enough room for disk header!\n", 0}}},
    {.name = "file amount fits in the last 2 bytes",
     .args = {"img.fds"},
     .files = {{"img.fds", one({padding(65481), fixture::file_amount(9)})}},
     .exit_code = 0,
     .out = disk(0, padding_lines("$FFC9") + listing::amount("9")) + listing::done,
     .reports = {{overflow, 0}}},
    {.name = "file amount on the last byte",
     .args = {"img.fds"},
     .files = {{"img.fds", one({padding(65482), "\x02"})}},
     .exit_code = 0,
     .out = disk(0, padding_lines("$FFCA")) + listing::done,
     .reports = {{"Not enough space for file amount block!\n", 0}}},
    {.name = "file header fits in the last 16 bytes",
     .args = {"img.fds"},
     .files = {{"img.fds", one({padding(65467), file_header(1, "LAST    ", 0)})}},
     .exit_code = 0,
     .out = disk(0, padding_lines("$FFBB") +
                        listing::file_header({"$01", "$11", "LAST    ", "$6000", "$0000", "Program (PRAM)"})) +
            listing::done,
     .reports = {{overflow, 0}}},
    {.name = "file header one byte too late",
     .args = {"img.fds"},
     .files = {{"img.fds", one({padding(65468), "\x03"})}},
     .exit_code = 0,
     .out = disk(0, padding_lines("$FFBC")) + listing::done,
     .reports = {{"Not enough space for file header block!\n", 0}}},
    {.name = "file data runs past the side",
     .args = {"img.fds"},
     .files = {{"img.fds", one({file_header(2, "HUGE    ", 0xFFFF), file_data("abc"), fixture::file_amount(1)})}},
     .exit_code = 0,
     .out =
         disk(0, listing::file_header({"$02", "$12", "HUGE    ", "$6000", "$FFFF", "Program (PRAM)"})) + listing::done,
     .reports = {{"Not enough room for file on disk!\n", 0}}},
    {.name = "bad identification ends only its side",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::image({fixture::side({fixture::disk_header({.id = "*NINTENDO-HVX*"}),
                                                          fixture::file_amount(1)}),
                                           fixture::side({fixture::file_amount(4)})})}},
     .exit_code = 0,
     .out = disk(0, "Header:\n") + disk(1, listing::amount("4")) + listing::done,
     .reports = {{"Bad header format for disk!\n", 0}}},
    {.name = "unknown block code names its side and place",
     .args = {"img.fds"},
     .files = {{"img.fds",
                fixture::image({fixture::side({}), fixture::side({fixture::disk_header(), padding(218), "\x05"})})}},
     .exit_code = 0,
     .out = disk(0) + disk(1, listing::plain_header + padding_lines("$00DA")) + listing::done,
     .reports = {{"Unknown/Invalid block type at disk 1 byte 0123!\n", 0}}},

    // Field forms.
    {.name = "every disk header field from its own byte",
     .args = {"img.fds"},
     .files = {{"img.fds", one({fixture::disk_header({.manufacturer = 0x18,
                                                      .game = "ABCD",
                                                      .version = 0x05,
                                                      .side = 0x02,
                                                      .disk = 0x07,
                                                      .err9 = 0x09,
                                                      .err10 = 0x0A,
                                                      .boot = 0x0B,
                                                      .permit = {0x09, 0x1A, 0x05},
                                                      .created = {0x00, 0x01, 0x01}}),
                                fixture::disk_header({.side = 0x03})})}},
     .exit_code = 0,
     .out =
         disk(0, listing::header({"$18 $41 $42 $43 $44 $05 $02 $07 $09 $0A ", "$18", "ABCD", "$05", "Side A", "$07",
                                  "$09", "$0A", "$0B", "1a-5 in the year of Showa 9", "1-1 in the year of Showa 0"}) +
                     listing::header({"$A4 $53 $52 $4C $20 $01 $03 $00 $00 $00 ", "$A4", "SRL ", "$01", "Side B", "$00",
                                      "$00", "$00", "$0F", "2-21 in the year of Showa 61",
                                      "11-27 in the year of Showa 62"})) +
         listing::done},
    {.name = "file kinds and a count that disagrees",
     .args = {"img.fds"},
     .files = {{"img.fds", one({fixture::file_amount(0), file_header(0, "K0      ", 0, 0, 0x1234),
                                file_header(1, "K1      ", 0x0102, 1), file_header(2, "K2      ", 0, 2),
                                file_header(3, "K3      ", 0, 3), file_header(4, "KFF     ", 0, 0xFF)})}},
     .exit_code = 0,
     .out = disk(0, listing::amount("0") +
                        listing::file_header({"$00", "$10", "K0      ", "$1234", "$0000", "Program (PRAM)"}) +
                        listing::file_header({"$01", "$11", "K1      ", "$6000", "$0102", "Character (CRAM)"}) +
                        listing::file_header({"$02", "$12", "K2      ", "$6000", "$0000", "Name Table (VRAM)"}) +
                        listing::file_header({"$03", "$13", "K3      ", "$6000", "$0000", "Unknown (UNKT)"}) +
                        listing::file_header({"$04", "$14", "KFF     ", "$6000", "$0000", "Unknown (UNKT)"})) +
            listing::done},
    {.name = "name bytes print raw, the file line stops at NUL",
     .args = {"img.fds"},
     .files = {{"img.fds", one({fixture::file(0, name_with_nul, "z")})}},
     .exit_code = 0,
     .out = disk(0, listing::file_header({"$00", "$10", name_with_nul, "$6000", "$0001", "Program (PRAM)"}) +
                        listing::file("AB")) +
            listing::done},

    // The pending name and size.
    {.name = "file of size zero is one byte long",
     .args = {"img.fds"},
     .files = {{"img.fds", one({fixture::file(0, "EMPTY   ", ""), fixture::file_amount(2)})}},
     .exit_code = 0,
     .out = disk(0, listing::file_header({"$00", "$10", "EMPTY   ", "$6000", "$0000", "Program (PRAM)"}) +
                        listing::file("EMPTY   ") + listing::amount("2")) +
            listing::done},
    {.name = "second data block in a row has no name and one byte",
     .args = {"img.fds"},
     .files = {{"img.fds", one({fixture::file(0, "TWICE   ", "xy"), "\x04", fixture::file_amount(7)})}},
     .exit_code = 0,
     .out = disk(0, listing::file_header({"$00", "$10", "TWICE   ", "$6000", "$0002", "Program (PRAM)"}) +
                        listing::file("TWICE   ") + listing::file("") + listing::amount("7")) +
            listing::done},
    {.name = "data block before any header",
     .args = {"img.fds"},
     .files = {{"img.fds", one({"\x04", fixture::file_amount(3)})}},
     .exit_code = 0,
     .out = disk(0, listing::file("") + listing::amount("3")) + listing::done},
    {.name = "name carries into the next side, size does not",
     .args = {"img.fds"},
     .files = {{"img.fds", fixture::image({fixture::side({file_header(0, "CARRIED ", 5)}),
                                           fixture::side({"\x04", fixture::file_amount(1)})})}},
     .exit_code = 0,
     .out = disk(0, listing::file_header({"$00", "$10", "CARRIED ", "$6000", "$0005", "Program (PRAM)"})) +
            disk(1, listing::file("CARRIED ") + listing::amount("1")) + listing::done},
};

// Ties the table to the entry point above; a new walk case needs only another row.
KIT_CASES(Walk, core, rows);

// One request and the number of spaces it should yield. The two differ when the request is
// negative, as -4 gives 0, or too large for the buffer, as 500 gives 63.
struct SpaceRow {
    int count;
    std::size_t spaces;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the same namespace
// as SpaceRow. Without it, a failing row would be shown as raw bytes instead of its count.
void PrintTo(const SpaceRow& r, std::ostream* os) { *os << r.count; }

// Carries the row parameter and no state; each row fills a fresh buffer inside the test body.
class SpaceBuffer : public ::testing::TestWithParam<SpaceRow> {};

TEST_P(SpaceBuffer, HoldsThatManySpaces) {
    // The size fixes the limit in the rows: 64 chars hold 63 spaces and the terminator. Changing
    // it means changing the expected 63 for the oversized request too.
    std::array<char, 64> buffer;
    // A filler that is neither a space nor NUL, so both the spaces and the terminator must come
    // from the call. With a zeroed buffer, a missing terminator would go unnoticed for short
    // counts.
    buffer.fill('#');
    sidereel::buildspacebuffer(buffer, GetParam().count);
    // The string is read up to the first NUL, so this checks the spaces and the place of the
    // terminator together: for 24, chars 0 to 23 are spaces and char 24 is NUL. What lies after
    // the terminator is not compared and may still be filler.
    EXPECT_EQ(std::string(buffer.data()), std::string(GetParam().spaces, ' '));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Rows, SpaceBuffer, ::testing::Values(
    SpaceRow{-4, 0},
    SpaceRow{0, 0},
    SpaceRow{1, 1},
    SpaceRow{24, 24},
    SpaceRow{63, 63},
    SpaceRow{500, 63}),  // never past the buffer, terminator included
    kit::test::RowName{});
// clang-format on

}  // namespace
