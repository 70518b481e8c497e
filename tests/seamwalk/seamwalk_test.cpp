// seamwalk as a whole program: each row a command line, the files it finds,
// and what it must print and leave behind.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "seamwalk/seamwalk.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"
#include "tests/seamwalk/calls.h"

namespace {

using kit::test::bytes;
using kit::test::Case;
using kit::test::File;

// The rows call the program as a function: it takes the arguments without a program name, an
// output stream and an error stream, and returns the exit code. Since the streams are passed in,
// the console text and the reports can be captured and compared apart, with no process started.
// The disk system test at the end calls the same function directly.
const kit::test::Core core = seamwalk::run;

// Printed alone with exit code 0 when there are no arguments, and with exit code 1 when their
// number is wrong. It keeps bare \n line ends, since console text is not passed through crlf; only
// the expected out-files are. It is also the first line of option_usage, so a change here alters
// what --help and the refused options must print.
const std::string usage =
    "seamwalk <game-file> <game-startaddr> <cdl-file> <cdl-startaddr> <# bytes> <out-file> <print-addr> <org>\n";
// Expected among a row's reports, whereas the usage that goes with it is expected in its out. The
// message for too many arguments is not treated alike: nine_arguments expects that one in out,
// straight after the usage. Report::line holds a message that is complete as it stands; the rows
// for failed opens, reads and writes pair their text with an errno value instead.
const kit::test::Report too_few = kit::test::Report::line("Too few arguments!\n");

using kit::test::crlf;

// The usage with the options, as --help and a refused option show it.
const std::string option_usage =
    usage +
    "seamwalk [--log kit|fceux|mesen|mesen2] [--syntax ca65|acme|xa|dasm] [--labels] [--word-labels]\n"
    "         [--follow] [--hints FILE] [--bytes-per-line N] [--hardware nes|fds] [--symbols FILE]...\n"
    "         [--write-symbols FILE] <game-file> ... <org>\n"
    "  --log FORM            the cdl-file as FORM writes it: kit (bit 0 an instruction, bit 7 a word; the\n"
    "                        default), or the log of the emulator FCEUX, Mesen or Mesen2, whose marks of\n"
    "                        jump targets and subroutine entries give labels with --labels\n"
    "  --syntax NAME         source for the assembler NAME (ca65, acme, xa or dasm), which assembles it\n"
    "                        back to the bytes walked\n"
    "  --labels              with --syntax: a label at every branch, jump and read target in the walked\n"
    "                        range, and the vectors' targets named nmi, reset and irq\n"
    "  --word-labels         with --labels: data words, and jump tables read by the code, that lead\n"
    "                        into the range refer to labels too\n"
    "  --follow              with --labels: code the log never ran, walked from the vectors, the jump\n"
    "                        tables and the jumps into data, as code (\"; not run in the log\")\n"
    "  --hints FILE          with --labels: what no rule can see, a line each: code ADDR, data FIRST-LAST,\n"
    "                        words FIRST-LAST, rts-table LO HI N, table LO HI N, pointer ADDR\n"
    "  --bytes-per-line N    with --syntax: up to N data bytes a line (1 to 32, 8 if not given)\n"
    "  --hardware nes|fds    with --syntax: the machine's registers (and the disk system's BIOS calls)\n"
    "                        by name\n"
    "  --symbols FILE        with --labels: the names (and comments) of a Mesen label file (.mlb), an\n"
    "                        FCEUX name list (.nl, .ram.nl, .N.nl) or \"name = $ADDR\" lines; a name in\n"
    "                        the range replaces its label, others become equates; given again, the\n"
    "                        later file wins\n"
    "  --write-symbols FILE  with --labels: the labels and equates for a debugger, as FILE's ending\n"
    "                        tells: .mlb, PREFIX.nl (PREFIX.ram.nl and PREFIX.N.nl for each PRG bank),\n"
    "                        else \"name = $ADDR\" lines\n";

using seamwalk_test::ca65_head;
using seamwalk_test::with;

// Targets of every kind: a branch back, a read and a jump into the middle
// of an item, a store and a call that keep their numbers, an operand below
// $100, a bad op and a word.
const std::vector<File> targets = {
    {"rom.bin", bytes({0xA9, 0x10, 0xD0, 0xFC, 0xAD, 0x08, 0x80, 0x4C, 0x01, 0x80, 0x8D,
                       0x00, 0x80, 0xAD, 0x12, 0x00, 0x20, 0x00, 0x90, 0x02, 0x34, 0x12})},
    {"rom.cdl", bytes({1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0x80, 0})}};

// What a run that opened all three files prints before its first notice.
std::string opened(const std::string& game = "rom.bin", const std::string& cdl = "rom.cdl",
                   const std::string& out = "out.asm") {
    // The order is fixed: game file, log, out-file, then the start of the work. Bad opcode lines
    // and the notes on tables or jump targets follow it, so rows append them. A notice that comes
    // between the loads and "Writing", such as the iNES one or a loaded hints or symbols file,
    // splits this text, and those rows spell it out instead. "Writing" does not mean a file is
    // left: cdl_read_error expects this text and no out.asm.
    return "Loaded " + game + "\nLoaded " + cdl + "\nWriting " + out + "\nWorking...\n";
}

// The count is given as the program prints it, in upper-case hex without a prefix: "1B" is 27
// bytes. It is the number of bytes taken, which can differ from the number asked for. A count of 1
// that lands on LDA $1234 finishes with 3, because an item is taken whole, and a count of 10 over
// a log of two flags finishes with 2.
std::string finished(const std::string& count) { return "Finished!  " + count + " bytes read!\n"; }

// Gives the two inputs the names that walk puts on the command line, so the two helpers belong
// together. The lengths need not agree: cdl_shorter has three ROM bytes under two flags, and the
// rows with a start offset have a lead in one input that the other lacks.
std::vector<File> inputs(const std::string& rom, const std::string& cdl) {
    // The ROM comes first and the log second, and read_error_keeps_an_old_out_file relies on that
    // order when it takes nop[0] and nop[1] and adds an old out.asm of its own. hinted and
    // jumps_into_nine append their extra file behind these two.
    return {{"rom.bin", rom}, {"rom.cdl", cdl}};
}

// Across $FFFF from FFFC: a branch over the turn, an instruction across it,
// a branch back over it.
const std::vector<File> turn =
    inputs(bytes({0xEA, 0xD0, 0x04, 0xAD, 0x34, 0x12, 0xF0, 0xF9}), bytes({1, 1, 0, 1, 0, 0, 1, 0}));

// The usual command line over rom.bin and rom.cdl, writing out.asm.
std::vector<std::string> walk(const std::string& game_start, const std::string& cdl_start, const std::string& count,
                              const std::string& mode, const std::string& org) {
    // Exactly the eight operands, in the order of the usage line, so that options can be put in
    // front of them and the count of arguments stays right. The numbers are strings in hex: a
    // start of "10" skips 16 bytes, and a count of "16" covers the 22 bytes of targets. They go
    // through unchanged, which lets rows try forms such as "0x80aB", "$8000" and "-1". A mode that
    // begins with a lower-case y gives a listing, anything else source.
    return {"rom.bin", game_start, "rom.cdl", cdl_start, count, "out.asm", mode, org};
}

// The worked example: the walk starts 10 bytes into the ROM and at the start
// of the log.
const std::string example_rom =
    std::string(0x10, '\xEE') + bytes({0x78, 0xA9, 0x10, 0xD0, 0xFC, 0x60, 0x34, 0x12, 0xFF, 0x02});
// One flag for each ROM byte from offset 10 hex on. The A9 at 8001 is flagged 01 and takes the 10
// after it, so that byte's own 01 does not start an instruction. D0 FC at 8003 branches from 8005
// back by 4, to 8001. The 80 on 34 makes the word $1234. The 02 on FF has neither bit 0 nor bit 7,
// which leaves a data byte, and the last 01 falls on 02, a bad opcode.
const std::string example_cdl = bytes({0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x80, 0x80, 0x02, 0x01});

// One instruction, for rows about the command line rather than the decoding.
const std::vector<File> nop = inputs(bytes({0xEA}), bytes({0x01}));

// Items of every size, repeated over more than one read block of either
// input, the log one byte out of step with the ROM, so that items straddle
// the blocks' edges every way.
struct Long {
    // The first two are raw input and the third is the whole out-file expected from them, line
    // ends included. The log is one byte longer than the ROM because of its lead, so the row
    // long_walk starts the ROM at 0 and the log at 1.
    std::string rom, cdl, listing;
};
// Built by a function called on the spot, so that the constant is complete before cases, further
// down, copies its strings. Constants at this level are initialised in the order they stand in the
// file; moving this one below cases would put empty strings into the row.
const Long long_walk = [] {
    Long l;
    // The lead byte that puts the log out of step. Were the walk to start the log at 0, each flag
    // would fall one byte late: the 34 at offset 3 would meet a 00 in place of its 80 and come out
    // as .BYTE $34 rather than .WORD $1234, so the mistake shows within the first group.
    l.cdl = bytes({0x55});
    // Room for the longest prefix that can occur: a dollar sign, up to eight hex digits, a colon,
    // a tab and the closing null make 12 characters. The addresses here stay below $10300, so six
    // padded digits are what is written.
    char prefix[16];
    // 0x10300 is 66304, exactly 9472 groups of seven, so the range ends with a whole item and the
    // listing has no half-written last line. Seven does not divide 32 KiB, which moves the edges
    // through the group: offset 0x7FFF is the opcode of an LDA whose operands start at 0x8000,
    // while offset 0x10000 is the high byte of another. A new group size has to keep both
    // properties, or the count in the row must change too.
    for (int at = 0; at < 0x10300; at += 7) {
        // Seven bytes: an instruction of three, a word of two, a data byte and an instruction of
        // one. The operands and the word hold the same 34 12, so the bytes alone do not tell them
        // apart; only the flags decide which becomes LDA $1234 and which .WORD $1234.
        l.rom += bytes({0xAD, 0x34, 0x12, 0x34, 0x12, 0x0F, 0xEA});
        // One flag for each of the seven bytes above, with the kind on an item's first byte: 01
        // for LDA, 80 for the word, 00 for the data byte, 01 for NOP. The later bytes of LDA and
        // of the word carry 00. If the walk lost its place in the log, those zeros would turn up
        // as data bytes in the listing.
        l.cdl += bytes({0x01, 0x00, 0x00, 0x80, 0x00, 0x00, 0x01});
        // Offsets of the four items in the group, which follow from their sizes 3, 2, 1 and 1. The
        // row walks from org 0, so these are at once the offsets in the ROM and the addresses in
        // the listing.
        const int starts[] = {at, at + 3, at + 5, at + 6};
        // In step with starts, index by index, and in upper case, as the listing mode writes
        // mnemonics and directives.
        const char* texts[] = {"LDA $1234", ".WORD $1234", ".BYTE $0F", "NOP"};
        for (int i = 0; i < 4; ++i) {
            // Six digits are a minimum width, padded with zeros: the second group's word at 10 is
            // printed as $00000A.
            std::snprintf(prefix, sizeof prefix, "$%06X:\t", starts[i]);
            // None of the four items is a bad opcode or ends a run, as RTS, RTI and JMP do, so no
            // blank line follows any of them. An item of that sort added to the group would need
            // an extra line end here.
            l.listing += crlf(prefix + std::string(texts[i]) + "\n");
        }
    }
    // By now the ROM holds 0x10300 bytes, the log 0x10301, and the listing four lines for each
    // group, 37888 in all. The row compares them as one string, so a single wrong address fails
    // it.
    return l;
}();

// Items that begin on the last byte or two of a 32 KiB read block of both
// inputs, among NOPs: a word whose high byte, an instruction whose operands
// lie in the next block, and at the end of the range a word taken whole
// across the edge. A miscount there shifts every later address.
struct Placed {
    // The entries must be in rising order and must not overlap: across_edges only moves forward,
    // padding with NOPs until it reaches this offset, so an entry placed before the end of the one
    // ahead of it would be put later than it says. An item of two bytes at 0x7FFF allows the next
    // one from 0x8001.
    std::size_t at;     // counted from the walk's start
    // Must hold at least one byte, and exactly as many as the item takes. across_edges writes one
    // flag fewer of padding than there are bytes here, and advances by this length to find where
    // the next item goes.
    std::string bytes;  // the item's ROM bytes
    // Bit 0 makes an instruction and bit 7 a word; with neither the item is a data byte. The bytes
    // after the first get a flag of 0 from across_edges, so a flag read from the wrong side of an
    // edge changes the kind of the item.
    int flag;           // the flag byte of its first byte
    // Written by hand in upper case, with any branch target already worked out for org 8000. The
    // source text is made from it by lower-casing, so it must not contain anything whose case
    // would matter there.
    std::string text;   // in listing mode
};
// A block holds 0x8000 bytes, so an offset ending in 7FFF or FFFF is the last byte of one, and
// 0x17FFE is the last but one. The branch at 0x27FFF has the address $2FFFF, its next instruction
// is at $30001, and its operand of 2 leads to $30003. The byte at 0x2FFFF fits its block exactly.
// The word at 0x37FFF starts inside a count of 38000 and ends beyond it, which is why the rows
// finish with 38001.
const std::vector<Placed> at_edges = {
    {0x7FFF, bytes({0x34, 0x12}), 0x80, ".WORD $1234"},
    {0xFFFF, bytes({0xA9, 0x0F}), 0x01, "LDA #$0F"},
    {0x17FFE, bytes({0xAD, 0x34, 0x12}), 0x01, "LDA $1234"},
    {0x1FFFF, bytes({0x8D, 0x00, 0x20}), 0x01, "STA $2000"},
    {0x27FFF, bytes({0xD0, 0x02}), 0x01, "BNE $30003"},  // from $2FFFF
    {0x2FFFF, bytes({0x0F}), 0x00, ".BYTE $0F"},
    {0x37FFF, bytes({0xCD, 0xAB}), 0x80, ".WORD $ABCD"},
};

// One walk told twice: the inputs, and the out-file expected from them as a listing and as plain
// source. Each of the two constants made from it is used in one mode only, but both texts are
// built together, so that they come from the same items and cannot drift apart.
struct Edges {
    // The inputs begin with their leads, which the rows skip by their start offsets; the two texts
    // begin with the walk itself and know nothing of the leads. The listing has no head, while the
    // source opens with its origin line.
    std::string rom, cdl, listing, source;
};

// The walk from org 8000 with the ROM and the log behind leads of their own.
Edges across_edges(std::size_t rom_lead, std::size_t cdl_lead) {
    // 0xEE occurs nowhere among the items, so a ROM start that is off by some bytes brings a
    // foreign byte into the output. 0x55 in the log has bit 0 set and would make an instruction of
    // whatever byte it fell on. The source starts with the origin line and a blank line; the
    // listing starts empty, because that mode writes no head.
    Edges e{std::string(rom_lead, '\xEE'), std::string(cdl_lead, '\x55'), "", crlf("\t$ = $8000\n\n")};
    // The highest address is 0x8000 + 0x37FFF, or $3FFFF, so a prefix takes nine characters and
    // the null. The same buffer is overwritten for each item, and its text is copied into the
    // listing before the next call.
    char prefix[16];
    // Appends one item to all four strings at once, which is what keeps them in step: the ROM and
    // the log grow by the same number of bytes, and the listing and the source by one line each.
    // The address is worked out from the offset passed in, not from the length of the ROM, since
    // that includes the lead.
    auto item = [&](std::size_t at, const std::string& rom, int flag, const std::string& text) {
        e.rom += rom;
        // The item's kind stands on its first byte alone. A flag of 0x80 does not fit a signed
        // char as a positive number, and the cast keeps its bit pattern, which is all the log
        // needs.
        e.cdl += static_cast<char>(flag);
        // Pads the log with one zero for each further byte, two for LDA $1234 and none for a NOP.
        // The subtraction is unsigned, so an item without bytes would wrap round to a huge length;
        // callers pass at least one.
        e.cdl += std::string(rom.size() - 1, '\0');
        // The offset is a std::size_t, hence the z in the format. Offset 0x7FFF gives $00FFFF, and
        // the item after that word, at 0x8001, gives $010001: the address passes $FFFF without
        // turning back to 0, as the listing expects.
        std::snprintf(prefix, sizeof prefix, "$%06zX:\t", 0x8000 + at);
        e.listing += crlf(prefix + text + "\n");
        // A copy is lower-cased, since the parameter is shared with the caller's table and its
        // upper-case form has just gone into the listing.
        std::string small = text;
        // Only the letters A to Z move, by the 0x20 that parts the two cases in ASCII, so digits,
        // $, # and spaces stay. The hex digits in numbers change too: .WORD $ABCD becomes .word
        // $abcd, which is how the source mode prints them.
        for (char& c : small) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
        // Source lines have a tab but no address. As in the listing, no blank lines are due,
        // because the items are NOPs, loads, stores, a branch and data, none of which ends a run.
        e.source += crlf("\t" + small + "\n");
    };
    // The offset from the walk's start at which the next item goes. It is kept apart from the
    // sizes of the strings, which count the leads as well.
    std::size_t at = 0;
    for (const Placed& p : at_edges) {
        // NOPs are the padding because they are one byte long: any offset can be reached exactly,
        // and a miscount by a single byte anywhere shifts all the lines that follow. The first
        // stretch is 0x7FFF of them, from offset 0 up to the word at the first edge.
        for (; at < p.at; ++at) item(at, bytes({0xEA}), 0x01, "NOP");
        item(at, p.bytes, p.flag, p.text);
        // Moves past the whole item, not past one byte. After the word at 0x7FFF the next NOP is
        // at 0x8001; after the LDA at 0x17FFE it is at 0x18001.
        at += p.bytes.size();
    }
    // Nothing follows the last word, so without their leads both inputs are 0x38001 bytes long,
    // just where the walk stops. The rows ask for 38000 hex, one less, and the word that starts on
    // the final byte of that count is taken with its second byte.
    return e;
}

// The ROM has 16 bytes in front and the log none, so the row starts them at "10" and "0". It is
// checked as a listing, where a slip at an edge also shows in the addresses. Must stand below
// at_edges, which across_edges reads while this is initialised.
const Edges edges_rom_led = across_edges(0x10, 0);
// The other way round: the log has 5 bytes in front, an odd number, so its items lie at other
// places in the file than the ROM's. The row starts it at "5" and checks the source text, which a
// wrong flag changes although no addresses are printed.
const Edges edges_cdl_led = across_edges(0, 5);

// Data bytes: seven equal ones stay in a row, eight become a fill, a row
// holds eight, and a word ends a row.
const std::vector<File> data_rows =
    inputs(bytes({1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0x34, 0x12, 5}),
           std::string(24, '\0') + bytes({0x80, 0, 0}));

// From $FFF0: code, five zeros, and the vectors, each to an instruction,
// flagged as data bytes.
const std::vector<File> vector_table =
    inputs(bytes({0x78, 0xEA, 0x4C, 0xF1, 0xFF, 0, 0, 0, 0, 0, 0xF1, 0xFF, 0xF0, 0xFF, 0xF2, 0xFF}),
           bytes({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

// From $FFF8: an instruction that reaches into the vectors, then the rest
// of them flagged as data bytes.
const std::vector<File> vectors_under_an_instruction_before_them =
    inputs(bytes({0xAD, 0x00, 0x80, 0x12, 0x34, 0x56, 0x78, 0x9A}), bytes({1, 0, 0, 0, 0, 0, 0, 0}));
// Its source, with labels or without, the table as it is.
const std::string vectors_under_an_instruction_before_them_source =
    ca65_head + crlf("\t.org $fff8\n\n\tlda $8000\n\t.byte $12, $34, $56, $78, $9a\n");

// Inputs that end with the walk: 300 equal data bytes and another, and ten
// that make a row and a part.
const std::vector<File> fill_to_the_end =
    inputs(bytes({0xEA}) + std::string(300, '\xEA') + bytes({0x77}), bytes({1}) + std::string(301, '\0'));
// Eleven bytes, a NOP and the values 1 to 10, no two of them equal, so nothing here can become a
// fill. With rows of eight the first takes 1 to 8 and the second the remaining 9 and 10, and the
// out-file must end with those two although no further input follows them.
const std::vector<File> rows_to_the_end =
    inputs(bytes({0xEA, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), bytes({1}) + std::string(10, '\0'));

// Words to an instruction, one below an instruction, and inside one.
const std::vector<File> words_in_range =
    inputs(bytes({0xAD, 0x34, 0x12, 0xEA, 0x02, 0x80, 0x01, 0x80}), bytes({1, 0, 0, 1, 0x80, 0, 0x80, 0}));

// Registers read and stored, their mirrors and an unused address, a BIOS
// entry point called and read.
const std::vector<File> registers = inputs(
    bytes({0x8D, 0x00, 0x20, 0xAD, 0x16, 0x40, 0x9D, 0x08, 0x20, 0xAD, 0x09, 0x40, 0x20, 0xF8, 0xE1, 0xAD, 0xF8, 0xE1}),
    bytes({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));

// The whole list is expected whenever nes is chosen, whether the program uses a name or not:
// hardware_nes refers to PPUCTRL and JOY1 alone. $4009 is absent, so LDA $4009 keeps its number,
// as does the mirror $2008. $4017 stands twice, as JOY2 for reads and APU_FRAME for writes. The
// final blank line parts the list from the origin line.
const std::string nes_names = crlf(
    "PPUCTRL = $2000\nPPUMASK = $2001\nPPUSTATUS = $2002\nOAMADDR = $2003\nOAMDATA = $2004\nPPUSCROLL = $2005\n"
    "PPUADDR = $2006\nPPUDATA = $2007\nSQ1_VOL = $4000\nSQ1_SWEEP = $4001\nSQ1_LO = $4002\nSQ1_HI = $4003\n"
    "SQ2_VOL = $4004\nSQ2_SWEEP = $4005\nSQ2_LO = $4006\nSQ2_HI = $4007\nTRI_LINEAR = $4008\nTRI_LO = $400a\n"
    "TRI_HI = $400b\nNOISE_VOL = $400c\nNOISE_LO = $400e\nNOISE_HI = $400f\nDMC_FREQ = $4010\nDMC_RAW = $4011\n"
    "DMC_START = $4012\nDMC_LEN = $4013\nOAMDMA = $4014\nSND_CHN = $4015\nJOY1 = $4016\nJOY2 = $4017\n"
    "APU_FRAME = $4017\n\n");

// $4017 stored, read and changed in every way an operand can: by each
// store, an indexed one, a read-modify-write, and reads of every kind.
const std::vector<File> frame_counter_and_pad_2 =
    inputs(bytes({0x8D, 0x17, 0x40, 0x8E, 0x17, 0x40, 0x8C, 0x17, 0x40, 0x9D, 0x17, 0x40, 0xEE, 0x17,
                  0x40, 0x4E, 0x17, 0x40, 0xAD, 0x17, 0x40, 0xAE, 0x17, 0x40, 0xAC, 0x17, 0x40, 0x2C,
                  0x17, 0x40, 0xCD, 0x17, 0x40, 0x3D, 0x17, 0x40, 0xBE, 0x17, 0x40, 0xAD, 0x16, 0x40}),
           bytes({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0,
                  1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));

// Jumps into data, each address counted once, and a read that is not one.
const std::vector<File> jumps_into_data =
    inputs(bytes({0x4C, 0x09, 0x80, 0x20, 0x0A, 0x80, 0xD0, 0x01, 0xAD, 0x0A, 0x80, 0x4C, 0x09, 0x80}),
           bytes({1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}));

// The head of the note on the tables found, for one table.
const std::string tables_read =
    "1 table read by the code, each from its first entry to a label, code, or an entry that leads outside the "
    "range or into an item:\n";

// An iNES header of one 16 KiB PRG bank, with flags 6 `flags`.
std::string ines_head(int flags) { return "NES\x1A\x01" + bytes({0, flags}) + std::string(9, '\0'); }

// Jumps to nine data bytes, the eighth the high byte of a word.
const std::vector<File> jumps_into_nine = [] {
    // The two strings grow together below, one flag for each ROM byte, and the addresses in the
    // expected output follow from their lengths: 27 bytes of jumps and ten of data make 37, the
    // count of 25 hex in the row.
    std::string rom, cdl;
    // Low bytes of the targets; the high byte is 80 throughout. The nine jumps take 0x1B bytes, so
    // the data starts at $801B and these point into it. 0x22 is left out because it is the low
    // byte of the word, while 0x23 is its high byte: no item starts there, and the jump is written
    // as L8022+1.
    for (int target : {0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x23, 0x24}) {
        // JMP absolute, with its operand low byte first: 4C 1B 80 jumps to $801B. A jump ends a
        // run, which is why a blank line follows each one in the expected source.
        rom += bytes({0x4C, target, 0x80});
        // Only the opcode is flagged as run. The target bytes get no such flag from anywhere, and
        // that is what makes the program report them as data the log never ran.
        cdl += bytes({1, 0, 0});
    }
    // Ten values that differ from one another, so they form no fill and each shows its place: 1 is
    // at $801B and 10 at $8024. The eighth and ninth, 8 and 9, make up the word at $8022, which
    // reads $0908 with its low byte first.
    rom += bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The flag 80 is the eighth, at $8022, and joins that byte with the next into a word. The
    // zeros leave the others as single data bytes, which the labels keep on lines of their own.
    cdl += bytes({0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0});
    std::vector<File> files = inputs(rom, cdl);
    // Names the last data byte, at $8024, so that a target has a name and a comment from the
    // symbols file. The expected source must keep both remarks: the file's comment goes on the
    // label line and the note on the jump gets a line of its own below it. The row names this file
    // after --symbols.
    files.push_back({"names.txt", "table = $8024 ; the game's table\n"});
    // Three files: the two inputs, then the symbols. The row lists names.txt again among the files
    // it expects afterwards, so the run must leave it as it was.
    return files;
}();

// Code, a routine and a table the log never ran, a jump the hints make
// data, and the byte that two immediates point at; with the hints of all.
std::vector<File> hinted(const std::string& hints) {
    // From org 8000: LDA #$10 and LDA #$80 with their stores, and an RTS at 8008; a NOP and an RTS
    // at 8009 that were never run; the table entry 08 80 at 800B, which is 8009 less one; a JMP at
    // 800D; and a last byte, 41, at 8010. The two immediates together make 8010. The flags leave
    // the routine and the table at 0 and mark the JMP as run, so its hint has to overrule the log.
    std::vector<File> files = inputs(
        bytes({0xA9, 0x10, 0x85, 0x20, 0xA9, 0x80, 0x85, 0x21, 0x60, 0xEA, 0x60, 0x08, 0x80, 0x4C, 0x00, 0x80, 0x41}),
        bytes({1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}));
    // The text is the caller's, and the name has to match the one after --hints in the rows. The
    // bytes stay the same for good hints and refused ones, so what differs between the rows comes
    // from the hints alone.
    files.push_back({"h.hints", hints});
    return files;
}
// Also tries the forms a line may take: a comment line, an address with and without $, and a
// comment after a hint. In the result, "pointer 8000" turns both immediates into halves of L8010;
// "code" gives the NOP and RTS at 8009; "rts-table" with low byte at 800B, high at 800C and one
// entry gives L8009-1; and "data" writes the JMP as $4c, $00, $80, so that no label appears at
// 8000.
const std::string hints_of_all =
    "# what no rule sees\npointer 8000\ncode $8009\nrts-table 800B 800C 1  # the one entry\ndata 800D-800F\n";

// A hints file refused: its line and reason; the out-file is not touched.
Case refused_hint(const std::string& name, const std::string& line, const std::string& reason) {
    // A good hint always comes first, so the refused one is on the second line and the report must
    // say h.hints:2. The console stops after the three loads: the hints are read before "Writing",
    // and no out.asm may exist. The count of 11 hex makes the range 8000 to 8010, which the
    // reasons depend on: 9000 is outside it, and four words from 800B would run to 8012.
    return {.name = name,
            .args = with({"--syntax", "ca65", "--labels", "--hints", "h.hints"}, walk("0", "0", "11", "n", "8000")),
            .files = hinted("code 8009\n" + line + "\n"),
            .exit_code = 1,
            .out = "Loaded rom.bin\nLoaded rom.cdl\nLoaded h.hints\n",
            .reports = {kit::test::Report::line("h.hints:2: " + reason + "\n")},
            .absent = {"out.asm"}};
}

// Defined after the constants its rows copy, since those are initialised in file order. In a row,
// args and files are the call and what it finds, setup makes what plain files cannot, such as
// directories and links, and the rest is what must hold afterwards: exit code, console text,
// reports, files expected and files that must be absent. Designated initialisers must follow the
// order of Case's members, so a new row has to keep to the order used here.
const std::vector<Case> cases = [] {
    // Console text has bare line ends and out-files go through crlf, except for a prefix left
    // without an item when an input ends early, such as "$008002:". Some rows lean on special
    // files: /dev/full refuses writes with ENOSPC, /dev/zero has no size to measure, and reading
    // /proc/self/mem at 0 fails with EIO, so they need a system that has these. The exit codes
    // expected are 1 for a refused command line or hint, 2 for a failed open, 3 for a failed write
    // and 4 for a failed read.
    return std::vector<Case>{
        // The worked example, byte for byte in both modes.
        {.name = "example_source",
         .args = walk("10", "0", "A", "n", "8000"),
         .files = inputs(example_rom, example_cdl),
         .exit_code = 0,
         .out = opened() + "bad opcode at 8009!\n" + finished("A"),
         .expect = {{"out.asm", crlf("\t$ = $8000\n\n"
                                     "\tsei\n\tlda #$10\n\tbne $8001\n\trts\n\n"
                                     "\t.word $1234\n\t.byte $ff\n\tbad op\n\n")}}},
        {.name = "example_listing",
         .args = walk("10", "0", "A", "y", "8000"),
         .files = inputs(example_rom, example_cdl),
         .exit_code = 0,
         .out = opened() + "bad opcode at 8009!\n" + finished("A"),
         .expect = {{"out.asm", crlf("$008000:\tSEI\n$008001:\tLDA #$10\n$008003:\tBNE $8001\n$008005:\tRTS\n\n"
                                     "$008006:\t.WORD $1234\n$008008:\t.BYTE $FF\n$008009:\tBAD OP\n\n")}}},

        // Argument count.
        {.name = "no_arguments", .exit_code = 0, .out = usage},
        {.name = "seven_arguments",
         .args = {"a", "b", "c", "d", "e", "f", "g"},
         .exit_code = 1,
         .out = usage,
         .reports = {too_few}},
        // The options count among the arguments: this call has some.
        {.name = "options_and_too_few",
         .args = {"--syntax", "ca65", "a", "b", "c"},
         .exit_code = 1,
         .out = usage,
         .reports = {too_few}},
        {.name = "one_argument", .args = {"--labels"}, .exit_code = 1, .out = usage, .reports = {too_few}},
        {.name = "nine_arguments",
         .args = std::vector<std::string>(9, "x"),
         .exit_code = 1,
         .out = usage + "Too many arguments!\n"},

        // Options: only in front of the eight, so only a call of more than
        // eight can hold one.
        {.name = "help_lists_options", .args = {"--help"}, .exit_code = 0, .out = option_usage},
        {.name = "option_unknown",
         .args = with({"--syntx", "ca65"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Unknown option --syntx!\n",
         .absent = {"out.asm"}},
        {.name = "option_syntax_without_name",
         .args = with({"--syntax"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --syntax needs a name: ca65, acme, xa or dasm!\n",
         .absent = {"out.asm"}},
        {.name = "option_syntax_unknown",
         .args = with({"--syntax", "nasm"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Unknown syntax nasm: ca65, acme, xa or dasm!\n",
         .absent = {"out.asm"}},
        {.name = "option_log_without_form",
         .args = with({"--log"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --log needs a form: kit, fceux, mesen or mesen2!\n",
         .absent = {"out.asm"}},
        {.name = "option_log_unknown",
         .args = with({"--log", "nestopia"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Unknown log form nestopia: kit, fceux, mesen or mesen2!\n",
         .absent = {"out.asm"}},
        // The form of the log is no option of source: a listing takes it.
        {.name = "option_log_with_listing",
         .args = with({"--log", "fceux"}, walk("0", "0", "1", "y", "8000")),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n")}}},
        {.name = "option_labels_without_syntax",
         .args = with({"--labels"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --labels needs --syntax!\n",
         .absent = {"out.asm"}},
        {.name = "option_refused_with_listing",
         .args = with({"--syntax", "xa"}, walk("0", "0", "1", "yes", "8000")),
         .files = {{"rom.bin", bytes({0xEA})}, {"rom.cdl", bytes({1})}, {"out.asm", "kept"}},
         .exit_code = 1,
         .out = option_usage + "A listing (print-addr y) takes neither --syntax nor --labels!\n",
         .expect = {{"out.asm", "kept"}}},
        {.name = "option_name_as_game_file",
         .args = {"--labels", "0", "rom.cdl", "0", "1", "out.asm", "y", "8000"},
         .files = {{"--labels", bytes({0xEA})}, {"rom.cdl", bytes({1})}},
         .exit_code = 0,
         .out = opened("--labels") + finished("1"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n")}}},
        {.name = "ca65_labels",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "16", "n", "8000")),
         .files = targets,
         .exit_code = 0,
         .out = opened() + "bad opcode at 8013!\n" + finished("16"),
         .expect = {{"out.asm",
                     ca65_head +
                         crlf("\t.org $8000\n\n"
                              "L8000:\n\tlda #$10\n\tbne L8000\n\tlda L8007+1\nL8007:\n\tjmp L8000+1\n\n"
                              "\tsta $8000\n\tlda a:$0012\n\tjsr $9000\n\t.byte $02\t; bad op\n\n\t.word $1234\n")}}},
        // The label column: a store keeps its number, an absolute,Y read
        // takes a label.
        {.name = "labels_stores_keep_numbers",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "B", "n", "8000")),
         .files = inputs(bytes({0x8C, 0x06, 0x80, 0x8E, 0x06, 0x80, 0xEA, 0xB9, 0x0A, 0x80, 0xEA}),
                         bytes({1, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1})),
         .exit_code = 0,
         .out = opened() + finished("B"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tsty $8006\n\tstx $8006\n\tnop\n"
                                                 "\tlda L800A,y\nL800A:\n\tnop\n")}}},
        // acme keeps a four-digit number absolute by itself, but not a
        // label below $100 that is defined before its use.
        {.name = "acme_label_below_100_kept_absolute",
         .args = with({"--syntax", "acme", "--labels"}, walk("0", "0", "4", "n", "0")),
         .files = inputs(bytes({0xEA, 0xAD, 0x00, 0x00}), bytes({1, 1, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("4"),
         .expect = {{"out.asm", crlf("; assemble with acme --cpu 6502 -f plain -o out.bin out.asm\n\n"
                                     "\t* = $0000\n\t!pseudopc $0000 {\n\nL0000\n\tnop\n\tlda+2 L0000\n\t}\n")}}},
        {.name = "xa_plain",
         .args = with({"--syntax", "xa"}, walk("0", "0", "16", "n", "8000")),
         .files = targets,
         .exit_code = 0,
         .out = opened() + "bad opcode at 8013!\n" + finished("16"),
         .expect = {{"out.asm", crlf("; assemble with xa -o out.bin out.asm\n\n\t* = $8000\n\n"
                                     "\tlda #$10\n\tbne $8000\n\tlda $8008\n\tjmp $8001\n\n"
                                     "\tsta $8000\n\tlda !$0012\n\tjsr $9000\n\t.byt $02\t; bad op\n\n"
                                     "\t.word $1234\n")}}},
        {.name = "dasm_across_ffff",
         .args = with({"--syntax", "dasm", "--labels"}, walk("0", "0", "8", "n", "FFFC")),
         .files = turn,
         .exit_code = 0,
         .out = opened() + finished("8"),
         .expect = {{"out.asm", crlf("; assemble with dasm out.asm -f3 -oout.bin\n\n\tprocessor 6502\n"
                                     "\torg $fffc\n\n\tnop\n\tbne *+$06\n\tlda $1234\n\trorg $0002\n"
                                     "\tbeq *-$05\n")}}},
        // The walk ends with an item that reaches past $FFFF: it is
        // written after the walk with the marks of its own piece, its label
        // line and its target's name too.
        {.name = "labels_last_item_past_ffff",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "4", "n", "FFFC")),
         .files = inputs(bytes({0xD0, 0x01, 0xEA, 0x4C, 0xFC, 0xFF}), bytes({1, 0, 1, 1, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("6"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $fffc\n\nLFFFC:\n\tbne LFFFF\n\tnop\nLFFFF:\n"
                                                 "\tjmp LFFFC\n\n")}}},
        {.name = "acme_across_ffff",
         .args = with({"--syntax", "acme"}, walk("0", "0", "8", "n", "FFFC")),
         .files = turn,
         .exit_code = 0,
         .out = opened() + finished("8"),
         .expect = {{"out.asm", crlf("; assemble with acme --cpu 6502 -f plain -o out.bin out.asm\n\n"
                                     "\t* = $0000\n\t!pseudopc $fffc {\n\n\tnop\n\t!byte $d0, $04\t; bne $0003\n"
                                     "\tlda $1234\n\t}\n\t!pseudopc $0002 {\n\t!byte $f0, $f9\t; beq $fffd\n\t}\n")}}},
        // A ROM without a size to measure, a device, is walked as far as
        // the count.
        {.name = "labels_rom_without_size",
         .args =
             with({"--syntax", "ca65", "--labels"}, {"/dev/zero", "0", "rom.cdl", "0", "100", "out.asm", "n", "8000"}),
         .files = {{"rom.cdl", std::string(0x100, '\0')}},
         .exit_code = 0,
         .out = opened("/dev/zero") + finished("100"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\t.res 256, $00\n")}}},
        // A target just past the range is marked, since the ROM goes on,
        // but names no item: the last item before it gets no label.
        {.name = "labels_target_past_the_range",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "3", "n", "8000")),
         .files = inputs(bytes({0xD0, 0x01, 0xEA, 0xEA, 0xEA}), bytes({0x01, 0x01, 0x01, 0x01, 0x01})),
         .exit_code = 0,
         .out = opened() + finished("3"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tbne $8003\n\tnop\n")}}},
        // A log as an emulator writes it: bit 0 on every byte it ran,
        // operands too, bit 1 on data it read, bit 7 never.
        {.name = "emulator_log",
         .args = walk("0", "0", "9", "n", "8000"),
         .files = inputs(bytes({0xA9, 0x10, 0x8D, 0x00, 0x20, 0x60, 0x12, 0x34, 0xEA}),
                         bytes({0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02, 0x02, 0x00})),
         .exit_code = 0,
         .out = opened() + finished("9"),
         .expect = {{"out.asm", crlf("\t$ = $8000\n\n\tlda #$10\n\tsta $2000\n\trts\n\n"
                                     "\t.byte $12\n\t.byte $34\n\t.byte $ea\n")}}},

        // Files that cannot be opened, each closing what is open already.
        {.name = "game_missing",
         .args = walk("0", "0", "1", "y", "0"),
         .files = {{"rom.cdl", bytes({1})}},
         .exit_code = 2,
         .reports = {{"Error opening file!\n", ENOENT}},
         .absent = {"out.asm"}},
        {.name = "cdl_missing",
         .args = walk("0", "0", "1", "y", "0"),
         .files = {{"rom.bin", bytes({0xEA})}},
         .exit_code = 2,
         .out = "Loaded rom.bin\n",
         .reports = {{"Error opening file!\n", ENOENT}},
         .absent = {"out.asm"}},
        {.name = "out_in_missing_directory",
         .args = {"rom.bin", "0", "rom.cdl", "0", "1", "none/out.asm", "y", "0"},
         .files = nop,
         .exit_code = 2,
         .out = "Loaded rom.bin\nLoaded rom.cdl\n",
         .reports = {{"Error opening file!\n", ENOENT}}},
        {.name = "game_is_directory",
         .args = {"dir", "0", "rom.cdl", "0", "1", "out.asm", "y", "0"},
         .files = nop,
         .exit_code = 2,
         .reports = {{"Error opening file!\n", EISDIR}},
         .absent = {"out.asm"},
         .setup = [] { std::filesystem::create_directory("dir"); }},
        {.name = "cdl_is_directory",
         .args = {"rom.bin", "0", "dir", "0", "1", "out.asm", "y", "0"},
         .files = nop,
         .exit_code = 2,
         .out = "Loaded rom.bin\n",
         .reports = {{"Error opening file!\n", EISDIR}},
         .absent = {"out.asm"},
         .setup = [] { std::filesystem::create_directory("dir"); }},
        {.name = "out_is_directory",
         .args = {"rom.bin", "0", "rom.cdl", "0", "1", "dir", "y", "0"},
         .files = nop,
         .exit_code = 2,
         .out = "Loaded rom.bin\nLoaded rom.cdl\n",
         .reports = {{"Error opening file!\n", EISDIR}},
         .setup = [] { std::filesystem::create_directory("dir"); }},

        // An out-file that is one of the inputs is refused before it is emptied.
        {.name = "out_is_game",
         .args = {"rom.bin", "0", "rom.cdl", "0", "1", "rom.bin", "y", "0"},
         .files = nop,
         .exit_code = 2,
         .out = "Loaded rom.bin\nLoaded rom.cdl\n",
         .reports = {{"Error opening file!\n", EINVAL}},
         .expect = nop},
        {.name = "out_is_cdl",
         .args = {"rom.bin", "0", "rom.cdl", "0", "1", "./rom.cdl", "y", "0"},
         .files = nop,
         .exit_code = 2,
         .out = "Loaded rom.bin\nLoaded rom.cdl\n",
         .reports = {{"Error opening file!\n", EINVAL}},
         .expect = nop},
        {.name = "out_links_to_game",
         .args = {"rom.bin", "0", "rom.cdl", "0", "1", "alias.asm", "y", "0"},
         .files = nop,
         .exit_code = 2,
         .out = "Loaded rom.bin\nLoaded rom.cdl\n",
         .reports = {{"Error opening file!\n", EINVAL}},
         .expect = nop,
         .setup = [] { std::filesystem::create_hard_link("rom.bin", "alias.asm"); }},

        // A write that fails is never a success, at the close or in mid-run
        // (more than one buffer of lines).
        {.name = "out_full_at_close",
         .args = {"rom.bin", "10", "rom.cdl", "0", "A", "/dev/full", "n", "8000"},
         .files = inputs(example_rom, example_cdl),
         .exit_code = 3,
         .out = opened("rom.bin", "rom.cdl", "/dev/full") + "bad opcode at 8009!\n",
         .reports = {{"Error closing files!\n", ENOSPC}}},
        {.name = "out_full_midway",
         .args = {"rom.bin", "0", "rom.cdl", "0", "2000", "full.asm", "y", "0"},
         .files = inputs(std::string(0x2000, '\0'), std::string(0x2000, '\0')),
         .exit_code = 3,
         .out = opened("rom.bin", "rom.cdl", "full.asm"),
         .reports = {{"Error closing files!\n", ENOSPC}},
         .setup = [] { std::filesystem::create_symlink("/dev/full", "full.asm"); }},

        // An iNES file walked from inside its header is told where its PRG
        // ROM starts; one walked from there is not.
        {.name = "ines_header_walked",
         .args = walk("0", "0", "2", "y", "8000"),
         .files = inputs(ines_head(0) + bytes({0xEA, 0xEA}), bytes({0, 0})),
         .exit_code = 0,
         .out = "Loaded rom.bin\nLoaded rom.cdl\nrom.bin is an iNES ROM: its PRG ROM starts at 10, after its "
                "header\nWriting out.asm\nWorking...\n" +
                finished("2"),
         .expect = {{"out.asm", crlf("$008000:\t.BYTE $4E\n$008001:\t.BYTE $45\n")}}},
        {.name = "ines_trainer_walked",
         .args = walk("10", "0", "1", "y", "8000"),
         .files = inputs(ines_head(4) + std::string(512, '\xEA'), bytes({1})),
         .exit_code = 0,
         .out = "Loaded rom.bin\nLoaded rom.cdl\nrom.bin is an iNES ROM: its PRG ROM starts at 210, after its "
                "header and trainer\nWriting out.asm\nWorking...\n" +
                finished("1"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n")}}},
        {.name = "ines_prg_walked",
         .args = walk("10", "0", "1", "y", "8000"),
         .files = inputs(ines_head(0) + bytes({0xEA}), bytes({1})),
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n")}}},

        // A read error is not the end of the input. The game file's head
        // is read before the out-file is made.
        {.name = "game_read_error",
         .args = {"/proc/self/mem", "0", "rom.cdl", "0", "1", "out.asm", "y", "8000"},
         .files = nop,
         .exit_code = 4,
         .out = "Loaded /proc/self/mem\nLoaded rom.cdl\n",
         .reports = {{"Error reading file!\n", EIO}},
         .absent = {"out.asm"}},
        {.name = "cdl_read_error",
         .args = {"rom.bin", "0", "/proc/self/mem", "0", "1", "out.asm", "n", "8000"},
         .files = nop,
         .exit_code = 4,
         .out = opened("rom.bin", "/proc/self/mem"),
         .reports = {{"Error reading file!\n", EIO}},
         .absent = {"out.asm"}},
        // A failed run leaves no out-file, and an old one as it was.
        {.name = "read_error_keeps_an_old_out_file",
         .args = {"rom.bin", "0", "/proc/self/mem", "0", "1", "out.asm", "n", "8000"},
         .files = {nop[0], nop[1], {"out.asm", "an old listing\r\n"}},
         .exit_code = 4,
         .out = opened("rom.bin", "/proc/self/mem"),
         .reports = {{"Error reading file!\n", EIO}},
         .expect = {{"out.asm", "an old listing\r\n"}}},
        // With labels too, a read error of the log ends the run.
        {.name = "labels_cdl_read_error",
         .args = with({"--syntax", "ca65", "--labels"},
                      {"rom.bin", "0", "/proc/self/mem", "0", "1", "out.asm", "n", "8000"}),
         .files = nop,
         .exit_code = 4,
         .out = opened("rom.bin", "/proc/self/mem"),
         .reports = {{"Error reading file!\n", EIO}},
         .absent = {"out.asm"}},

        // The mode is chosen by a lower-case y alone, and an old out-file is emptied.
        {.name = "mode_yes",
         .args = walk("0", "0", "1", "yes", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n")}}},
        {.name = "mode_capital_y",
         .args = walk("0", "0", "1", "Y", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("\t$ = $8000\n\n\tnop\n")}}},
        {.name = "mode_x",
         .args = walk("0", "0", "1", "x", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("\t$ = $8000\n\n\tnop\n")}}},
        {.name = "mode_empty",
         .args = walk("0", "0", "1", "", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("\t$ = $8000\n\n\tnop\n")}}},
        {.name = "old_out_emptied",
         .args = walk("0", "0", "1", "y", "8000"),
         .files = {{"rom.bin", bytes({0xEA})},
                   {"rom.cdl", bytes({1})},
                   {"out.asm", "an old listing, longer than the new\r\n"}},
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n")}}},

        // The byte count.
        {.name = "count_zero_source",
         .args = walk("0", "0", "0", "n", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("0"),
         .expect = {{"out.asm", crlf("\t$ = $8000\n\n")}}},
        {.name = "count_zero_listing",
         .args = walk("0", "0", "0", "y", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("0"),
         .expect = {{"out.asm", ""}}},
        {.name = "count_negative",
         .args = walk("0", "0", "80000000", "y", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("0"),
         .expect = {{"out.asm", ""}}},
        {.name = "count_one_takes_whole_instruction",
         .args = walk("0", "0", "1", "y", "8000"),
         .files = inputs(bytes({0xAD, 0x34, 0x12, 0xEA}), bytes({1, 0, 0, 1})),
         .exit_code = 0,
         .out = opened() + finished("3"),
         .expect = {{"out.asm", crlf("$008000:\tLDA $1234\n")}}},
        {.name = "count_ends_on_word_start",
         .args = walk("0", "0", "1", "y", "8000"),
         .files = inputs(bytes({0x34, 0x12, 0xEA}), bytes({0x80, 0, 1})),
         .exit_code = 0,
         .out = opened() + finished("2"),
         .expect = {{"out.asm", crlf("$008000:\t.WORD $1234\n")}}},

        // Origins: the digits are minimum widths, and a number reads as "%X".
        {.name = "org_wide",
         .args = walk("0", "0", "1", "n", "12345"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("\t$ = $12345\n\n\tnop\n")}}},
        {.name = "org_prefix_grows",
         .args = walk("0", "0", "2", "y", "FFFFFF"),
         .files = inputs(bytes({0xEA, 0xEA}), bytes({1, 1})),
         .exit_code = 0,
         .out = opened() + finished("2"),
         .expect = {{"out.asm", crlf("$FFFFFF:\tNOP\n$1000000:\tNOP\n")}}},
        {.name = "org_small",
         .args = walk("0", "0", "1", "n", "12"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("\t$ = $0012\n\n\tnop\n")}}},
        {.name = "org_0x",
         .args = walk("0", "0", "1", "n", "0x80aB"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("\t$ = $80ab\n\n\tnop\n")}}},
        {.name = "org_dollar",
         .args = walk("0", "0", "1", "y", "$8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("$000000:\tNOP\n")}}},
        {.name = "org_negative",
         .args = walk("0", "0", "1", "n", "-1"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("\t$ = $ffffffff\n\n\tnop\n")}}},
        {.name = "branch_past_16_bits",
         .args = walk("0", "0", "2", "y", "FFFE"),
         .files = inputs(bytes({0xD0, 0x7F}), bytes({1, 0})),
         .exit_code = 0,
         .out = opened() + finished("2"),
         .expect = {{"out.asm", crlf("$00FFFE:\tBNE $1007F\n")}}},
        {.name = "branch_below_zero",
         .args = walk("0", "0", "2", "n", "0"),
         .files = inputs(bytes({0xD0, 0x80}), bytes({1, 0})),
         .exit_code = 0,
         .out = opened() + finished("2"),
         .expect = {{"out.asm", crlf("\t$ = $0000\n\n\tbne $ffffff82\n")}}},

        // Positioning: the two offsets are independent, and print no address.
        {.name = "offsets_apart",
         .args = walk("3", "1", "3", "y", "C000"),
         .files = inputs(bytes({0xEE, 0xEE, 0xEE, 0xA5, 0x12, 0x0F}), bytes({0xFF, 0x01, 0x00, 0x00})),
         .exit_code = 0,
         .out = opened() + finished("3"),
         .expect = {{"out.asm", crlf("$00C000:\tLDA $12\n$00C002:\t.BYTE $0F\n")}}},
        {.name = "game_offset_past_end",
         .args = walk("5", "0", "4", "y", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("0"),
         .expect = {{"out.asm", "$008000:"}}},
        {.name = "negative_offset_reads_from_start",
         .args = walk("-1", "FFFFFFFF", "1", "y", "8000"),
         .files = nop,
         .exit_code = 0,
         .out = opened() + finished("1"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n")}}},

        // Inputs that end early: the walk stops, the run still finishes.
        {.name = "cdl_shorter",
         .args = walk("0", "0", "10", "y", "8000"),
         .files = inputs(bytes({0xEA, 0xEA, 0xEA}), bytes({1, 1})),
         .exit_code = 0,
         .out = opened() + finished("2"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n$008001:\tNOP\n") + "$008002:"}}},
        {.name = "cdl_ends_among_operands",
         .args = walk("0", "0", "10", "y", "8000"),
         .files = inputs(bytes({0xAD, 0x34, 0x12, 0xEA}), bytes({1})),
         .exit_code = 0,
         .out = opened() + finished("3"),
         .expect = {{"out.asm", crlf("$008000:\tLDA $1234\n") + "$008003:"}}},
        {.name = "game_ends_in_instruction",
         .args = walk("0", "0", "10", "y", "8000"),
         .files = inputs(bytes({0xEA, 0xAD, 0x34}), bytes({1, 1, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("3"),
         .expect = {{"out.asm", crlf("$008000:\tNOP\n") + "$008001:"}}},
        {.name = "game_ends_in_word",
         .args = walk("0", "0", "10", "n", "8000"),
         .files = inputs(bytes({0x12, 0x34}), bytes({0, 0x80, 0})),
         .exit_code = 0,
         .out = opened() + finished("2"),
         .expect = {{"out.asm", crlf("\t$ = $8000\n\n\t.byte $12\n")}}},

        // Flag bytes: bit 0 first, then bit 7; no other bit, and no flag of a
        // second byte, is looked at.
        {.name = "flag_kinds",
         .args = walk("0", "0", "20", "n", "8000"),
         .files = inputs(bytes({0x0F, 0x0F, 0x0F, 0x0F, 0x12, 0x00, 0xF0, 0xA5, 0x34, 0x12, 0xEA, 0x0A, 0x00, 0x2A}),
                         bytes({0x00, 0x02, 0x04, 0x7E, 0x80, 0x01, 0x82, 0x80, 0xFE, 0xFF, 0x01, 0x81, 0xFF, 0x01})),
         .exit_code = 0,
         .out = opened() + finished("E"),
         .expect = {{"out.asm", crlf("\t$ = $8000\n\n\t.byte $0f\n\t.byte $0f\n\t.byte $0f\n\t.byte $0f\n"
                                     "\t.word $0012\n\t.word $a5f0\n\t.word $1234\n\tnop\n\tasl\n\tbrk\n\trol\n")}}},
        {.name = "bad_opcodes_one_byte_each",
         .args = walk("0", "0", "20", "y", "8000"),
         .files = inputs(bytes({0x02, 0x80, 0x89, 0x9C, 0x9E, 0xEB, 0xFF, 0x0F}), bytes({1, 1, 1, 1, 1, 1, 1, 0})),
         .exit_code = 0,
         .out = opened() +
                "bad opcode at 8000!\nbad opcode at 8001!\nbad opcode at 8002!\nbad opcode at 8003!\n"
                "bad opcode at 8004!\nbad opcode at 8005!\nbad opcode at 8006!\n" +
                finished("8"),
         .expect = {{"out.asm",
                     crlf("$008000:\tBAD OP\n\n$008001:\tBAD OP\n\n$008002:\tBAD OP\n\n$008003:\tBAD OP\n\n"
                          "$008004:\tBAD OP\n\n$008005:\tBAD OP\n\n$008006:\tBAD OP\n\n$008007:\t.BYTE $0F\n") +
                         "$008008:"}}},
        {.name = "run_enders_and_not",
         .args = walk("0", "0", "20", "y", "8000"),
         .files = inputs(bytes({0x20, 0x00, 0xC0, 0x4C, 0x00, 0xC0, 0x6C, 0xFC, 0xFF, 0x40, 0xF0, 0x00, 0x00}),
                         bytes({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 1, 0, 1})),
         .exit_code = 0,
         .out = opened() + finished("D"),
         .expect = {{"out.asm",
                     crlf("$008000:\tJSR $C000\n$008003:\tJMP $C000\n\n$008006:\tJMP ($FFFC)\n\n$008009:\tRTI\n\n"
                          "$00800A:\tBEQ $800C\n$00800C:\tBRK\n") +
                         "$00800D:"}}},
        {.name = "items_across_block_edges_listing",
         .args = walk("10", "0", "38000", "y", "8000"),
         .files = inputs(edges_rom_led.rom, edges_rom_led.cdl),
         .exit_code = 0,
         .out = opened() + finished("38001"),
         .expect = {{"out.asm", edges_rom_led.listing}}},
        {.name = "items_across_block_edges_source",
         .args = walk("0", "5", "38000", "n", "8000"),
         .files = inputs(edges_cdl_led.rom, edges_cdl_led.cdl),
         .exit_code = 0,
         .out = opened() + finished("38001"),
         .expect = {{"out.asm", edges_cdl_led.source}}},
        // Options refused, with the usage and a message.
        {.name = "bytes_per_line_0",
         .args = with({"--syntax", "ca65", "--bytes-per-line", "0"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --bytes-per-line needs a number from 1 to 32!\n",
         .expect = {}},
        {.name = "bytes_per_line_33",
         .args = with({"--syntax", "ca65", "--bytes-per-line", "33"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --bytes-per-line needs a number from 1 to 32!\n"},
        {.name = "bytes_per_line_hex",
         .args = with({"--syntax", "ca65", "--bytes-per-line", "0x8"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --bytes-per-line needs a number from 1 to 32!\n"},
        {.name = "bytes_per_line_without_syntax",
         .args = with({"--bytes-per-line", "4"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --bytes-per-line needs --syntax!\n"},
        {.name = "hardware_unknown",
         .args = with({"--syntax", "ca65", "--hardware", "snes"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --hardware needs a machine: nes or fds!\n"},
        {.name = "hardware_with_listing",
         .args = with({"--hardware", "nes"}, walk("0", "0", "1", "y", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --hardware needs --syntax!\n"},
        {.name = "follow_without_labels",
         .args = with({"--syntax", "ca65", "--follow"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --follow needs --labels!\n"},
        {.name = "word_labels_without_labels",
         .args = with({"--syntax", "ca65", "--word-labels"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --word-labels needs --labels!\n"},
        {.name = "data_rows",
         .args = with({"--syntax", "ca65"}, walk("0", "0", "1B", "n", "8000")),
         .files = data_rows,
         .exit_code = 0,
         .out = opened() + finished("1B"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\t.byte $01, $01, $01, $01, $01, $01, $01\n"
                                                 "\t.res 8, $02\n\t.byte $03, $04, $05, $06, $07, $08, $09, $0a\n"
                                                 "\t.byte $0b\n\t.word $1234\n\t.byte $05\n")}}},
        {.name = "data_rows_of_3_dasm",
         .args = with({"--syntax", "dasm", "--bytes-per-line", "3"}, walk("0", "0", "F", "n", "8000")),
         .files = data_rows,
         .exit_code = 0,
         .out = opened() + finished("F"),
         .expect = {{"out.asm", crlf("; assemble with dasm out.asm -f3 -oout.bin\n\n\tprocessor 6502\n"
                                     "\torg $8000\n\n\t.byte $01, $01, $01\n\t.byte $01, $01, $01\n\t.byte $01\n"
                                     "\tds.b 8, $02\n")}}},
        {.name = "data_one_per_line",
         .args = with({"--syntax", "xa", "--bytes-per-line", "1"}, walk("0", "0", "A", "n", "8000")),
         .files = data_rows,
         .exit_code = 0,
         .out = opened() + finished("A"),
         .expect = {{"out.asm", crlf("; assemble with xa -o out.bin out.asm\n\n\t* = $8000\n\n") +
                                    crlf("\t.byt $01\n\t.byt $01\n\t.byt $01\n\t.byt $01\n\t.byt $01\n"
                                         "\t.byt $01\n\t.byt $01\n\t.byt $02\n\t.byt $02\n\t.byt $02\n")}}},
        // Where the walk ends with its inputs, a fill and a row still take
        // their last two bytes.
        {.name = "fill_to_the_end_ca65",
         .args = with({"--syntax", "ca65"}, walk("0", "0", "12E", "n", "8000")),
         .files = fill_to_the_end,
         .exit_code = 0,
         .out = opened() + finished("12E"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tnop\n\t.res 300, $ea\n\t.byte $77\n")}}},
        {.name = "fill_to_the_end_acme_labelled",
         .args = with({"--syntax", "acme", "--labels"}, walk("0", "0", "12E", "n", "8000")),
         .files = fill_to_the_end,
         .exit_code = 0,
         .out = opened() + finished("12E"),
         .expect = {{"out.asm", crlf("; assemble with acme --cpu 6502 -f plain -o out.bin out.asm\n\n"
                                     "\t* = $0000\n\t!pseudopc $8000 {\n\n\tnop\n\t!fill 300, $ea\n\t!byte $77\n"
                                     "\t}\n")}}},
        {.name = "fill_to_the_end_xa_word_labels",
         .args = with({"--syntax", "xa", "--labels", "--word-labels"}, walk("0", "0", "12E", "n", "8000")),
         .files = fill_to_the_end,
         .exit_code = 0,
         .out = opened() + finished("12E"),
         .expect = {{"out.asm", crlf("; assemble with xa -o out.bin out.asm\n\n\t* = $8000\n\n\tnop\n"
                                     "\t.dsb 300, $ea\n\t.byt $77\n")}}},
        {.name = "rows_to_the_end_dasm",
         .args = with({"--syntax", "dasm"}, walk("0", "0", "B", "n", "8000")),
         .files = rows_to_the_end,
         .exit_code = 0,
         .out = opened() + finished("B"),
         .expect = {{"out.asm", crlf("; assemble with dasm out.asm -f3 -oout.bin\n\n\tprocessor 6502\n"
                                     "\torg $8000\n\n\tnop\n\t.byte $01, $02, $03, $04, $05, $06, $07, $08\n"
                                     "\t.byte $09, $0a\n")}}},
        // A label ends a row, and cuts a run of ten equal bytes into two
        // rows.
        {.name = "data_rows_end_at_labels",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "12", "n", "8000")),
         .files = inputs(bytes({0xAD, 0x08, 0x80, 0xAD, 0x0D, 0x80, 1, 2}) + std::string(12, '\0'),
                         bytes({1, 0, 0, 1, 0, 0}) + std::string(14, '\0')),
         .exit_code = 0,
         .out = opened() + finished("12"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tlda L8008\n\tlda L800D\n"
                                                 "\t.byte $01, $02\nL8008:\n\t.byte $00, $00, $00, $00, $00\n"
                                                 "L800D:\n\t.byte $00, $00, $00, $00, $00\n")}}},
        {.name = "vectors_named",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "10", "n", "FFF0")),
         .files = vector_table,
         .exit_code = 0,
         .out = opened() + finished("10"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $fff0\n\nreset:\n\tsei\nnmi:\n\tnop\nirq:\n"
                                                 "\tjmp nmi\n\n\t.res $fffa-*, $00\n\t.word nmi\n"
                                                 "\t.word reset\n\t.word irq\n")}}},
        // Without labels the words stay numbers; one byte before the
        // table is no run to fill.
        {.name = "vectors_as_numbers",
         .args = with({"--syntax", "xa"}, walk("5", "5", "B", "n", "FFF5")),
         .files = vector_table,
         .exit_code = 0,
         .out = opened() + finished("B"),
         .expect = {{"out.asm", crlf("; assemble with xa -o out.bin out.asm\n\n\t* = $fff5\n\n"
                                     "\t.dsb $fffa-*, $00\n\t.word $fff1\n\t.word $fff0\n\t.word $fff2\n")}}},
        {.name = "vectors_one_byte_before",
         .args = with({"--syntax", "xa"}, walk("9", "9", "7", "n", "FFF9")),
         .files = vector_table,
         .exit_code = 0,
         .out = opened() + finished("7"),
         .expect = {{"out.asm", crlf("; assemble with xa -o out.bin out.asm\n\n\t* = $fff9\n\n"
                                     "\t.byt $00\n\t.word $fff1\n\t.word $fff0\n\t.word $fff2\n")}}},
        // In the second piece of 64 KiB, each name carries its number.
        {.name = "vectors_named_in_piece_1",
         .args = with({"--syntax", "acme", "--labels"}, walk("0", "0", "10", "n", "1FFF0")),
         .files = vector_table,
         .exit_code = 0,
         .out = opened() + finished("10"),
         .expect = {{"out.asm", crlf("; assemble with acme --cpu 6502 -f plain -o out.bin out.asm\n\n"
                                     "\t* = $0000\n\t!pseudopc $fff0 {\n\nreset_1\n\tsei\nnmi_1\n\tnop\n"
                                     "irq_1\n\tjmp nmi_1\n\n\t!fill $fffa-*, $00\n\t!word nmi_1\n"
                                     "\t!word reset_1\n\t!word irq_1\n\t}\n")}}},
        // A word before the table that reaches into it, then an instruction
        // over the table, with bytes past the range: the word stays a word,
        // and the labels stay with their instructions.
        {.name = "vectors_under_an_instruction_after_a_word",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "7", "n", "FFF9")),
         .files = inputs(bytes({0x00, 0xAD, 0x4C, 0xFB, 0xFF, 0xEA, 0xEA, 0xEA, 0xEA}),
                         bytes({0x80, 1, 1, 0, 0, 1, 1, 1, 1})),
         .exit_code = 0,
         .out = opened() + finished("7"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $fff9\n\n\t.word $ad00\nLFFFB:\n\tjmp LFFFB\n\n"
                                                 "\tnop\n\tnop\n")}}},
        // An instruction before the table that reaches into it keeps the
        // table as it is, with labels or without: the table's bytes are
        // written once.
        {.name = "vectors_under_an_instruction_before_them",
         .args = with({"--syntax", "ca65"}, walk("0", "0", "8", "n", "FFF8")),
         .files = vectors_under_an_instruction_before_them,
         .exit_code = 0,
         .out = opened() + finished("8"),
         .expect = {{"out.asm", vectors_under_an_instruction_before_them_source}}},
        {.name = "vectors_under_an_instruction_before_them_labelled",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "8", "n", "FFF8")),
         .files = vectors_under_an_instruction_before_them,
         .exit_code = 0,
         .out = opened() + finished("8"),
         .expect = {{"out.asm", vectors_under_an_instruction_before_them_source}}},
        // An instruction over the table keeps it as it is.
        {.name = "vectors_under_an_instruction",
         .args = with({"--syntax", "ca65"}, walk("0", "0", "6", "n", "FFFA")),
         .files = inputs(bytes({0xEA, 0xAD, 0x00, 0x80, 0x00, 0x80, 0, 0}), bytes({0, 1, 0, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("6"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $fffa\n\n\t.byte $ea\n\tlda $8000\n"
                                                 "\t.byte $00, $80\n")}}},
        {.name = "word_labels",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels"}, walk("0", "0", "8", "n", "8000")),
         .files = words_in_range,
         .exit_code = 0,
         .out = opened() + finished("8"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\nL8000:\n\tlda $1234\nL8003:\n\tnop\n"
                                                 "\t.word L8003-1\n\t.word L8000+1\n")}}},
        // A jump through RTS from a table of high bytes and one of low
        // bytes: each entry names its handler less one.
        {.name = "split_jump_table",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels"}, walk("0", "0", "D", "n", "8000")),
         .files = inputs(bytes({0xBD, 0x0A, 0x80, 0x48, 0xBD, 0x0B, 0x80, 0x48, 0x60, 0xEA, 0x80, 0x08, 0xFF, 0, 0}),
                         bytes({1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + tables_read +
                "  $800A: jump table through RTS, 1 entry, low and high bytes apart, each one "
                "less than its target\n" +
                finished("D"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tlda L800A,x\n\tpha\n\tlda L800B,x\n\tpha\n"
                                                 "\trts\n\nL8009:\n\tnop\nL800A:\n\t; jump table through RTS, 1 entry, "
                                                 "low and high bytes apart, each one less than its target\n"
                                                 "\t.byte >(L8009-1)\nL800B:\n"
                                                 "\t.byte <(L8009-1)\n\t.byte $ff\n")}}},
        // A table of words read as lda T+1,x / pha / lda T,x / pha: every entry, the last to code the log never ran.
        {.name = "interleaved_rts_table",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels"}, walk("0", "0", "19", "n", "8000")),
         .files = inputs(bytes({0x0A, 0xAA, 0xBD, 0x12, 0x80, 0x48, 0xBD, 0x11, 0x80, 0x48, 0x60, 0xEA, 0xEA,
                                0x60, 0xEA, 0xEA, 0x60, 0x0A, 0x80, 0x0B, 0x80, 0x0D, 0x80, 0xFF, 0xFF}),
                         bytes({1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + tables_read +
                "  $8011: jump table through RTS, 3 entries, words, each one less than its target\n" + finished("19"),
         .expect = {{"out.asm",
                     ca65_head +
                         crlf("\t.org $8000\n\n\tasl\n\ttax\n\tlda L8012,x\n\tpha\n\tlda "
                              "L8011,x\n\tpha\n\trts\n\nL800B:\n\tnop\nL800C:\n\tnop\n\trts\n\nL800E:\n\t.byte $ea, "
                              "$ea, $60\nL8011:\n\t; jump table through RTS, 3 entries, words, each one less than its "
                              "target\n\t.byte <(L800B-1)\nL8012:\n\t.byte >(L800B-1)\n\t.byte <(L800C-1)\n\t.byte "
                              ">(L800C-1)\n\t.byte <(L800E-1)\n\t.byte >(L800E-1)\n\t.byte $ff, $ff\n")}}},
        // Pushed addresses that a JMP to code ending in RTS jumps through.
        {.name = "rts_table_through_jmp",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels"}, walk("0", "0", "18", "n", "8000")),
         .files = inputs(bytes({0xBD, 0x13, 0x80, 0x48, 0xBD, 0x15, 0x80, 0x48, 0xA0, 0x02, 0x4C, 0x0E,
                                0x80, 0xEA, 0x88, 0x60, 0xEA, 0xEA, 0x60, 0x80, 0x80, 0x0C, 0x0F, 0xFF}),
                         bytes({1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out =
             opened() + tables_read +
             "  $8013: jump table through RTS, 2 entries, low and high bytes apart, each one less than its target\n" +
             finished("18"),
         .expect = {{"out.asm",
                     ca65_head + crlf("\t.org $8000\n\n\tlda L8013,x\n\tpha\n\tlda L8015,x\n\tpha\n\tldy #$02\n\tjmp "
                                      "L800E\n\nL800D:\n\tnop\nL800E:\n\tdey\n\trts\n\nL8010:"
                                      "\n\tnop\n\tnop\n\trts\n\nL8013:\n\t; jump table through RTS, 2 entries, low and "
                                      "high bytes apart, each one less than its target\n\t.byte >(L800D-1)\n\t.byte "
                                      ">(L8010-1)\nL8015:\n\t.byte <(L800D-1)\n\t.byte <(L8010-1)\n\t.byte $ff\n")}}},
        // Words stored to a zero-page pointer read through (zp),y, another instruction between: pointers to data.
        {.name = "zero_page_pointer_table",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels"}, walk("0", "0", "18", "n", "8000")),
         .files = inputs(bytes({0xBD, 0x12, 0x80, 0x85, 0x06, 0xA0, 0x00, 0xBD, 0x13, 0x80, 0x85, 0x07,
                                0xB1, 0x06, 0x60, 0x41, 0x00, 0xFF, 0x0F, 0x80, 0x16, 0x80, 0x42, 0x00}),
                         bytes({1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + tables_read + "  $8012: pointer table read through zero page, 2 entries, words\n" +
                finished("18"),
         .expect = {{"out.asm",
                     ca65_head + crlf("\t.org $8000\n\n\tlda L8012,x\n\tsta $06\n\tldy #$00\n\tlda L8013,x\n\tsta "
                                      "$07\n\tlda ($06),y\n\trts\n\nL800F:\n\t.byte $41, $00, $ff\nL8012:\n\t; pointer "
                                      "table read through zero page, 2 entries, words\n\t.byte <L800F\nL8013:\n\t.byte "
                                      ">L800F\n\t.byte <L8016\n\t.byte >L8016\nL8016:\n\t.byte $42, $00\n")}}},
        // Words in records of four bytes, the index shifted twice, jumped through JMP (zp).
        {.name = "jump_table_in_records",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels"}, walk("0", "0", "1A", "n", "8000")),
         .files = inputs(bytes({0x0A, 0x0A, 0xAA, 0xBD, 0x10, 0x80, 0x85, 0x00, 0xBD, 0x11, 0x80, 0x85, 0x01,
                                0x6C, 0x00, 0x00, 0x18, 0x80, 0x01, 0x02, 0x19, 0x80, 0x03, 0x04, 0xEA, 0x60}),
                         bytes({1, 1, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1})),
         .exit_code = 0,
         .out = opened() + tables_read +
                "  $8010: jump table through JMP (zp), 2 entries, words in records of 4 bytes\n" + finished("1A"),
         .expect = {{"out.asm",
                     ca65_head +
                         crlf("\t.org $8000\n\n\tasl\n\tasl\n\ttax\n\tlda L8010,x\n\tsta $00\n\tlda L8011,x\n\tsta "
                              "$01\n\tjmp ($0000)\n\nL8010:\n\t; jump table through JMP (zp), 2 entries, words in "
                              "records of 4 bytes\n\t.byte <L8018\nL8011:\n\t.byte >L8018\n\t.byte $01, $02\n\t.byte "
                              "<L8019\n\t.byte >L8019\n\t.byte $03, $04\nL8018:\n\tnop\nL8019:\n\trts\n\n")}}},
        // Two immediates stored to a zero-page pointer read through, and a base put in by ADC: labels.
        {.name = "immediates_make_an_address",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels"}, walk("0", "0", "1C", "n", "8000")),
         .files = inputs(bytes({0xA9, 0x1A, 0x85, 0x00, 0xA9, 0x80, 0x85, 0x01, 0xA0, 0x00, 0xB1, 0x00, 0x18, 0x69,
                                0x1B, 0x85, 0x02, 0xA9, 0x80, 0x69, 0x00, 0x85, 0x03, 0xB1, 0x02, 0x60, 0x41, 0x42}),
                         bytes({1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("1C"),
         .expect = {{"out.asm",
                     ca65_head +
                         crlf("\t.org $8000\n\n\tlda #<L801A\n\tsta $00\n\tlda #>L801A\n\tsta $01\n\tldy #$00\n\tlda "
                              "($00),y\n\tclc\n\tadc #<L801B\n\tsta $02\n\tlda #>L801B\n\tadc #$00\n\tsta $03\n\tlda "
                              "($02),y\n\trts\n\nL801A:\n\t.byte $41\nL801B:\n\t.byte $42\n")}}},
        // With an emulator's log, only an address the log saw read.
        {.name = "immediates_read_by_the_log",
         .args = with({"--log", "fceux", "--syntax", "ca65", "--labels", "--word-labels"},
                      walk("0", "0", "1C", "n", "8000")),
         .files = inputs(bytes({0xA9, 0x1A, 0x85, 0x00, 0xA9, 0x80, 0x85, 0x01, 0xA0, 0x00, 0xB1, 0x00, 0x18, 0x69,
                                0x1B, 0x85, 0x02, 0xA9, 0x80, 0x69, 0x00, 0x85, 0x03, 0xB1, 0x02, 0x60, 0x41, 0x42}),
                         bytes({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0})),
         .exit_code = 0,
         .out = opened() + finished("1C"),
         .expect = {{"out.asm",
                     ca65_head + crlf("\t.org $8000\n\n\tlda #<L801A\n\tsta $00\n\tlda #>L801A\n\tsta $01\n\tldy "
                                      "#$00\n\tlda ($00),y\n\tclc\n\tadc #$1b\n\tsta $02\n\tlda #$80\n\tadc "
                                      "#$00\n\tsta $03\n\tlda ($02),y\n\trts\n\nL801A:\n\t.byte $41, $42\n")}}},
        // Not across a label: the halves are two runs' own.
        {.name = "immediates_not_across_a_label",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels"}, walk("0", "0", "D", "n", "8000")),
         .files = inputs(bytes({0xA9, 0x0C, 0x85, 0x00, 0xA9, 0x80, 0x85, 0x01, 0xF0, 0xFA, 0xB1, 0x00, 0x41}),
                         bytes({1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("D"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tlda #$0c\n\tsta $00\nL8004:\n\tlda #$80\n\tsta "
                                                 "$01\n\tbeq L8004\n\tlda ($00),y\n\t.byte $41\n")}}},
        // With --follow, a jump table's entry to code the log never ran is walked as code.
        {.name = "follow_table_entry",
         .args = with({"--syntax", "ca65", "--labels", "--word-labels", "--follow"}, walk("0", "0", "19", "n", "8000")),
         .files = inputs(bytes({0x0A, 0xAA, 0xBD, 0x12, 0x80, 0x48, 0xBD, 0x11, 0x80, 0x48, 0x60, 0xEA, 0xEA,
                                0x60, 0xEA, 0xEA, 0x60, 0x0A, 0x80, 0x0B, 0x80, 0x0D, 0x80, 0xFF, 0xFF}),
                         bytes({1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + tables_read +
                "  $8011: jump table through RTS, 3 entries, words, each one less than its target\n" + finished("19"),
         .expect = {{"out.asm",
                     ca65_head +
                         crlf("\t.org $8000\n\n\tasl\n\ttax\n\tlda L8012,x\n\tpha\n\tlda "
                              "L8011,x\n\tpha\n\trts\n\nL800B:\n\tnop\nL800C:\n\tnop\n\trts\n\nL800E:\n\tnop\t; not "
                              "run in the log\n\tnop\t; not run in the log\n\trts\t; not run in the log\n\nL8011:\n\t; "
                              "jump table through RTS, 3 entries, words, each one less than its target\n\t.byte "
                              "<(L800B-1)\nL8012:\n\t.byte >(L800B-1)\n\t.byte <(L800C-1)\n\t.byte >(L800C-1)\n\t.byte "
                              "<(L800E-1)\n\t.byte >(L800E-1)\n\t.byte $ff, $ff\n")}}},
        // A jump into data, and a branch from the code found there.
        {.name = "follow_jump_and_branch",
         .args = with({"--log", "fceux", "--syntax", "ca65", "--labels", "--word-labels", "--follow"},
                      walk("0", "0", "E", "n", "8000")),
         .files = inputs(bytes({0x4C, 0x05, 0x80, 0xEA, 0xEA, 0xA9, 0x01, 0xD0, 0x01, 0x60, 0xE8, 0x60, 0x00, 0x00}),
                         bytes({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("E"),
         .expect = {{"out.asm",
                     ca65_head +
                         crlf("\t.org $8000\n\n\tjmp L8005\n\n\t.byte $ea, $ea\nL8005:\n\tlda #$01\t; not run in the "
                              "log\n\tbne L800A\t; not run in the log\n\trts\t; not run in the log\n\nL800A:\n\tinx\t; "
                              "not run in the log\n\trts\t; not run in the log\n\n\t.byte $00, $00\n")}}},
        // Not where the log saw a byte read.
        {.name = "follow_stops_at_a_read",
         .args = with({"--log", "fceux", "--syntax", "ca65", "--labels", "--word-labels", "--follow"},
                      walk("0", "0", "E", "n", "8000")),
         .files = inputs(bytes({0x4C, 0x05, 0x80, 0xEA, 0xEA, 0xA9, 0x01, 0xD0, 0x01, 0x60, 0xE8, 0x60, 0x00, 0x00}),
                         bytes({1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + "1 jump target lies in data the log never ran, at $800A\n" + finished("E"),
         .expect = {{"out.asm",
                     ca65_head +
                         crlf("\t.org $8000\n\n\tjmp L8005\n\n\t.byte $ea, $ea\nL8005:\n\tlda #$01\t; not run in the "
                              "log\n\tbne L800A\t; not run in the log\n\trts\t; not run in the log\n\nL800A:\t; jumped "
                              "to, never run in the log\n\t.byte $e8, $60, $00, $00\n")}}},
        // From the vectors.
        // The other way of a branch the log ran, and the call found there.
        {.name = "follow_branch_not_taken",
         .args = with({"--syntax", "ca65", "--labels", "--follow"}, walk("0", "0", "C", "n", "8000")),
         .files = inputs(bytes({0xA9, 0x00, 0xF0, 0x03, 0x20, 0x08, 0x80, 0x60, 0xE8, 0x60, 0x00, 0x00}),
                         bytes({1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("C"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tlda #$00\n\tbeq L8007\n"
                                                 "\tjsr L8008\t; not run in the log\nL8007:\n\trts\n\n"
                                                 "L8008:\n\tinx\t; not run in the log\n\trts\t; not run in the log\n\n"
                                                 "\t.byte $00, $00\n")}}},
        {.name = "follow_vectors",
         .args = with({"--syntax", "ca65", "--labels", "--follow"}, walk("0", "0", "10", "n", "FFF0")),
         .files = inputs(
             bytes({0xEA, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF, 0xF0, 0xFF, 0xF1, 0xFF}),
             bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + finished("10"),
         .expect = {{"out.asm",
                     ca65_head + crlf("\t.org $fff0\n\nnmi:\n\tnop\t; not run in the log\nirq:\n\trti\t; not run in "
                                      "the log\n\n\t.res $fffa-*, $00\n\t.word nmi\n\t.word nmi\n\t.word irq\n")}}},
        // Hints: two immediates that make an address, code the log never
        // ran, a table no rule finds, and code that is data.
        {.name = "hints",
         .args = with({"--syntax", "ca65", "--labels", "--hints", "h.hints"}, walk("0", "0", "11", "n", "8000")),
         .files = hinted(hints_of_all),
         .exit_code = 0,
         .out = "Loaded rom.bin\nLoaded rom.cdl\nLoaded h.hints\nWriting out.asm\nWorking...\n" + tables_read +
                "  $800B: jump table through RTS, 1 entry, words, each one less than its target\n" + finished("11"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tlda #<L8010\n\tsta $20\n\tlda #>L8010\n\tsta $21\n"
                                                 "\trts\n\nL8009:\n\tnop\t; not run in the log\n"
                                                 "\trts\t; not run in the log\n\n"
                                                 "\t; jump table through RTS, 1 entry, words, each one less than its "
                                                 "target\n\t.byte <(L8009-1)\n\t.byte >(L8009-1)\n"
                                                 "\t.byte $4c, $00, $80\nL8010:\n\t.byte $41\n")}}},
        refused_hint("hint_unknown", "jump 8000",
                     "\"jump\" is no hint: code, data, words, rts-table, table or pointer"),
        refused_hint("hint_outside", "code 9000", "the address 9000 lies outside the walked range"),
        refused_hint("hint_no_range", "data 8005", "data takes a range, FIRST-LAST"),
        refused_hint("hint_no_count", "rts-table 800B 800C x", "\"x\" is no count of entries"),
        refused_hint("hint_half_word", "words 8000-8002", "the range 8000-8002 holds no whole number of words"),
        refused_hint("hint_table_past_range", "table 800B 800C 4", "the table's 4 entries run past the walked range"),
        {.name = "hints_without_labels",
         .args = with({"--syntax", "ca65", "--hints", "h.hints"}, walk("0", "0", "1", "n", "8000")),
         .files = nop,
         .exit_code = 1,
         .out = option_usage + "Option --hints needs --labels!\n"},
        {.name = "words_without_word_labels",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "8", "n", "8000")),
         .files = words_in_range,
         .exit_code = 0,
         .out = opened() + finished("8"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tlda $1234\n\tnop\n"
                                                 "\t.word $8002\n\t.word $8001\n")}}},
        // Stores and reads get a register's name; a mirror, an unused
        // address and a BIOS routine (without fds) keep their numbers.
        {.name = "hardware_nes",
         .args = with({"--syntax", "ca65", "--hardware", "nes"}, walk("0", "0", "12", "n", "8000")),
         .files = registers,
         .exit_code = 0,
         .out = opened() + finished("12"),
         .expect = {{"out.asm", ca65_head + nes_names +
                                    crlf("\t.org $8000\n\n\tsta PPUCTRL\n\tlda JOY1\n\tsta $2008,x\n"
                                         "\tlda $4009\n\tjsr $e1f8\n\tlda $e1f8\n")}}},
        // $4017 is two registers: a write reaches the frame counter, a read
        // pad 2. A read-modify-write is named by what it writes, the
        // register it leaves changed.
        {.name = "hardware_nes_4017",
         .args = with({"--syntax", "ca65", "--labels", "--hardware", "nes"}, walk("0", "0", "2A", "n", "8000")),
         .files = frame_counter_and_pad_2,
         .exit_code = 0,
         .out = opened() + finished("2A"),
         .expect = {{"out.asm", ca65_head + nes_names +
                                    crlf("\t.org $8000\n\n\tsta APU_FRAME\n\tstx APU_FRAME\n\tsty APU_FRAME\n"
                                         "\tsta APU_FRAME,x\n\tinc APU_FRAME\n\tlsr APU_FRAME\n\tlda JOY2\n"
                                         "\tldx JOY2\n\tldy JOY2\n\tbit JOY2\n\tcmp JOY2\n\tand JOY2,x\n"
                                         "\tldx JOY2,y\n\tlda JOY1\n")}}},
        {.name = "jumps_into_data",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "E", "n", "8000")),
         .files = jumps_into_data,
         .exit_code = 0,
         .out = opened() + "2 jump targets lie in data the log never ran:\n  $8009 $800A\n" + finished("E"),
         .expect = {{"out.asm", ca65_head + crlf("\t.org $8000\n\n\tjmp L8009\n\n\tjsr L800A\n"
                                                 "\tbne L8009\n\t.byte $ad\nL8009:\t; jumped to, never run in the log\n"
                                                 "\t.byte $0a\nL800A:\t; jumped to, never run in the log\n"
                                                 "\t.byte $80\n\tjmp L8009\n\n")}}},
        // Nine targets, one in a word's high byte and one at a name with a
        // comment of its own: each is told in the source and at the end.
        {.name = "jumps_into_data_all_told",
         .args = with({"--syntax", "acme", "--labels", "--symbols", "names.txt"}, walk("0", "0", "25", "n", "8000")),
         .files = jumps_into_nine,
         .exit_code = 0,
         .out = "Loaded rom.bin\nLoaded rom.cdl\nLoaded names.txt\nWriting out.asm\nWorking...\n"
                "9 jump targets lie in data the log never ran:\n"
                "  $801B $801C $801D $801E $801F $8020 $8021 $8023\n  $8024\n" +
                finished("25"),
         .expect = {{"out.asm", crlf("; assemble with acme --cpu 6502 -f plain -o out.bin out.asm\n\n"
                                     "\t* = $0000\n\t!pseudopc $8000 {\n\n"
                                     "\tjmp L801B\n\n\tjmp L801C\n\n\tjmp L801D\n\n\tjmp L801E\n\n"
                                     "\tjmp L801F\n\n\tjmp L8020\n\n\tjmp L8021\n\n\tjmp L8022+1\n\n"
                                     "\tjmp table\n\n"
                                     "L801B\t; jumped to, never run in the log\n\t!byte $01\n"
                                     "L801C\t; jumped to, never run in the log\n\t!byte $02\n"
                                     "L801D\t; jumped to, never run in the log\n\t!byte $03\n"
                                     "L801E\t; jumped to, never run in the log\n\t!byte $04\n"
                                     "L801F\t; jumped to, never run in the log\n\t!byte $05\n"
                                     "L8020\t; jumped to, never run in the log\n\t!byte $06\n"
                                     "L8021\t; jumped to, never run in the log\n\t!byte $07\n"
                                     "L8022\t; jumped to, never run in the log\n\t!word $0908\n"
                                     "table\t; the game's table\n\t; jumped to, never run in the log\n"
                                     "\t!byte $0a\n\t}\n")},
                    {"names.txt", "table = $8024 ; the game's table\n"}}},
        {.name = "one_jump_into_data",
         .args = with({"--syntax", "ca65", "--labels"}, walk("0", "0", "4", "n", "8000")),
         .files = inputs(bytes({0x4C, 0x03, 0x80, 0x00, 0x00, 0x00}), bytes({1, 0, 0, 0, 0, 0})),
         .exit_code = 0,
         .out = opened() + "1 jump target lies in data the log never ran, at $8003\n" + finished("4"),
         .expect = {{"out.asm",
                     ca65_head + crlf("\t.org $8000\n\n\tjmp L8003\n\nL8003:\t; jumped to, never run in the log\n"
                                      "\t.byte $00\n")}}},
        {.name = "long_walk",
         .args = walk("0", "1", "10300", "y", "0"),
         .files = inputs(long_walk.rom, long_walk.cdl),
         .exit_code = 0,
         .out = opened() + finished("10300"),
         .expect = {{"out.asm", long_walk.listing}}},
    };
}();

// Joins the table to the function under test and gives the rows their suite name. It needs both
// constants defined above it. The test below stands outside the table because it checks only parts
// of its out-file, while the rows give the out-file's text in full.
KIT_CASES(Seamwalk, core, cases);

// The disk system: its registers, a BIOS call, and its program's own five
// vectors at $DFF6, named after the first one that leads to each item.
TEST(SeamwalkFds, NamesRegistersCallsAndVectors) {
    // The files are reached through this directory's path, not through the working directory,
    // which the test leaves alone. It is declared first and so destroyed last, after the strings
    // and pointers that refer to it.
    const kit::test::ScratchDir dir;
    // From org DFED the bytes are STA $4041, JSR $E1F8 at DFF0 and STA $4025 at DFF3, nine in all.
    // The five vectors start at DFF6 and lead to DFED, DFF0, DFED, DFED and DFF0, low byte first.
    // The last two zeros lie past the range, so the ROM goes on after the walk has ended.
    dir.write("rom.bin", bytes({0x8D, 0x41, 0x40, 0x20, 0xF8, 0xE1, 0x8D, 0x25, 0x40, 0xED, 0xDF,
                                0xF0, 0xDF, 0xED, 0xDF, 0xED, 0xDF, 0xF0, 0xDF, 0,    0}));
    // Only the three opcodes are flagged. The ten bytes of the vectors carry 0, as plain data, so
    // when the source shows them as words with names, that comes from where they lie under fds and
    // not from the log.
    dir.write("rom.cdl", bytes({1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Kept as a named string because the argument list below holds a bare pointer into it, which
    // must stay valid until the run is over.
    const std::string out = dir.path() + "/out.asm";
    const std::string game = dir.path() + "/rom.bin", cdl = dir.path() + "/rom.cdl";
    // Options first, then the eight operands. The count of 13 hex is 19 bytes: nine of code and
    // ten of vectors, from DFED to DFFF, the last byte before $E000. The pointers borrow from the
    // strings above, which outlive the call. Labels are asked for because the vectors' names
    // appear only with them.
    const std::vector<const char*> args = {"--syntax",  "ca65", "--labels", "--hardware", "fds", game.c_str(), "0",
                                           cdl.c_str(), "0",    "13",       out.c_str(),  "n",   "DFED"};
    // One stream takes both the console text and the reports, because this test does not look at
    // either; it judges the run by its exit code and the out-file.
    std::FILE* console = kit::test::platform::temporary_file();
    // An assertion that ends the test, since the run and the fclose that follow both need a real
    // stream. The checks after it use EXPECT where going on still makes sense.
    ASSERT_NE(console, nullptr);
    // The run has to succeed before the text means anything: a failed run leaves no new out-file,
    // and the checks below would then fail as well.
    EXPECT_EQ(seamwalk::run(args, console, console), 0);
    std::fclose(console);
    // Read once the run has returned, so the out-file is finished. It is the raw text, with \r\n
    // at the line ends, which is why the lines looked for below carry both characters.
    const std::string text = dir.read("out.asm");
    // Five samples in place of the whole list: a register of the NES itself, two of the disk
    // system and two BIOS entry points. PPUCTRL and UploadObject are not used by the program
    // above, so they show that fds brings in the full set of names. The line end belongs to each
    // sample, so that a longer number starting with the same digits would not match.
    for (const char* line : {"PPUCTRL = $2000\r\n", "FDS_CTRL = $4025\r\n", "FDS_WAVE_RAM = $4040\r\n",
                             "LoadFiles = $e1f8\r\n", "UploadObject = $ec22\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // The origin line parts the head and the equates from the program. Cutting there lets the rest
    // be compared exactly, without writing the long list of names out here.
    const std::size_t body = text.find("\t.org");
    // Stops the test if there is no origin line: substr throws when its start lies beyond the end
    // of the string, and npos does.
    ASSERT_NE(body, std::string::npos);
    // Runs to the end of the out-file, so nothing may follow the fifth vector. The first, third
    // and fourth vectors lead to DFED, which is called nmi1 after the first of them; the second
    // and fifth lead to DFF0, called nmi2. The store to $4041 is written as FDS_WAVE_RAM+1, one
    // past the named $4040, and the call gets the name of $E1F8.
    EXPECT_EQ(text.substr(body), crlf("\t.org $dfed\n\nnmi1:\n\tsta FDS_WAVE_RAM+1\nnmi2:\n\tjsr LoadFiles\n"
                                      "\tsta FDS_CTRL\n\t.word nmi1\n\t.word nmi2\n\t.word nmi1\n\t.word nmi1\n"
                                      "\t.word nmi2\n"));
}

}  // namespace
