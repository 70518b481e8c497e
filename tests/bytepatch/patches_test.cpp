// Each format made and applied, the IPS maker's traps, every kind of
// damage, the checksums, info, and the command line.

#include <string>
#include <vector>

#include "bytepatch/patch.h"
#include "tests/bytepatch/bytepatch_rows.h"

namespace {

using kit::test::File;
using rows::Row;

// The patch made in the setup, so that the row applies it.
std::function<void()> made(std::string a, std::string b, std::string patch, std::vector<std::string> extra = {}) {
    // The strings are captured by copy, because the closure runs after made has returned and its
    // parameters are gone.
    return [=] {
        std::vector<std::string> args = {"create", a, b, patch};
        // Options such as --bps or --metadata follow the command and its three file names.
        args.insert(args.end(), extra.begin(), extra.end());
        // Throwing stops the row at its real cause; going on would only show apply failing to open
        // a patch that is not there.
        if (rows::call(args) != 0) throw std::runtime_error("the patch of the fixture was not made");
    };
}

// Big-endian, the byte order of IPS numbers: be(0x500, 3) gives 00 05 00. Bits above the asked
// width are dropped, so v must fit in that many bytes.
std::string be(std::uint32_t v, int bytes) {
    std::string s;
    for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}
// A plain IPS record: a 3-byte offset, a 2-byte size, then the data. The data must be 1 to 65535
// bytes long, since a size of 0 marks an RLE record and a larger one would lose its upper bits in
// be.
std::string record(std::uint32_t offset, const std::string& data) {
    return be(offset, 3) + be(std::uint32_t(data.size()), 2) + data;
}
// The size field of 0 tells an RLE record from a plain one; the run's length and its one byte
// follow. rle(100, 200, 'A') is 00 00 64, 00 00, 00 C8, 41, so a run costs eight bytes whatever
// its length.
std::string rle(std::uint32_t offset, std::uint32_t count, char value) {
    return be(offset, 3) + be(0, 2) + be(count, 2) + std::string(1, value);
}
// What stands in `after` follows the end marker. Three bytes there, as from be(3, 3), are the size
// to cut the result to; other rows use it for a cut size that is incomplete or for foreign data.
std::string ips(const std::string& records, const std::string& after = "") { return "PATCH" + records + "EOF" + after; }

// BPS numbers, written out here apart from the program's own.
std::string number(std::uint64_t v) {
    // Seven bits go in each byte, the lowest first, and a set high bit marks the last byte.
    std::string s;
    for (;;) {
        const char x = static_cast<char>(v & 0x7F);
        v >>= 7;
        // Nothing is left to write, so this byte ends the number: 0 becomes 80 and 127 becomes FF.
        if (v == 0) return s + static_cast<char>(x | 0x80);
        s += x;
        // Taking one off after the shift gives every value a single spelling. For 128 the shift
        // leaves 1, which drops to 0, so the bytes are 00 80. Without this step they would be 00
        // 81, which a BPS reader takes for 256.
        --v;
    }
}
// The CRC32 of the bytes as BPS stores it, lowest byte first, the reverse of be's order. It uses
// the program's own crc32, so these fixtures cannot by themselves show that function to be right.
std::string crc(const std::string& bytes) {
    const std::uint32_t c = bytepatch::crc32({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(c >> (8 * i)));
    return s;
}
// The low two bits hold the kind: 0 SourceRead, 1 TargetRead, 2 SourceCopy, 3 TargetCopy. The rest
// is the length less one, so a length of 0 cannot be written and must not be passed. action(3, 4)
// is 3 << 2 | 3 = 15, the byte 8F.
std::string action(unsigned kind, std::uint64_t length) { return number((length - 1) << 2 | kind); }
// The sign goes in the lowest bit and the distance above it: 2 becomes 4 and -2 becomes 5. The
// move is relative to where the last copy of the same kind ended, not to the start of the file.
std::string offset(std::int64_t d) { return number(d < 0 ? std::uint64_t(-d) << 1 | 1 : std::uint64_t(d) << 1); }
// A BPS of `source` to `target` whose actions are given; the CRCs are right
// unless a row spoils them.
std::string bps(const std::string& source, const std::string& target, const std::string& actions,
                const std::string& metadata = "") {
    // The sizes are taken from the strings themselves, so a row that needs a false size has to
    // build its patch by hand. The source's CRC comes before the target's.
    std::string p = "BPS1" + number(source.size()) + number(target.size()) + number(metadata.size()) + metadata +
                    actions + crc(source) + crc(target);
    // The patch's own CRC goes last and covers all that precedes it, the other two CRCs included.
    return p + crc(p);
}

// The strings below are derived from this one and are initialised in the order they are declared,
// so a must stay above them.
const std::string a = rows::random_bytes(3000, 1);
// Overwrites bytes in a copy of s and keeps its length, provided that at plus the size of bytes
// stays within s; beyond that, replace would lengthen the string, or throw if at itself lies past
// the end.
std::string changed(std::string s, std::size_t at, const std::string& bytes) {
    s.replace(at, bytes.size(), bytes);
    return s;
}
// Same length as a, with two five-byte patches of text far apart, so a maker has a long unchanged
// stretch to skip.
const std::string b = changed(changed(a, 10, "hello"), 2000, "world");
// Growth behind the changes: the tail has no counterpart in the source.
const std::string longer = b + rows::random_bytes(500, 2);
// Cut before offset 2000, so only the first change is left and the patch must also shorten the
// file.
const std::string shorter = b.substr(0, 1234);
const std::string zeros(1000, '\0');
// Ten bytes longer than offset 0x454F46, so that offset lies inside the file and not at its end.
const std::string eof_source(0x454F50, '\0');
// The one changed byte sits at 0x454F46, whose three offset bytes are 45 4F 46, the letters EOF. A
// record starting there would be read as the end of the patch.
const std::string eof_target = changed(eof_source, 0x454F46, "Z");

// Each row makes its patch in the setup and then applies it, so maker and applier are tested
// against each other; the exact bytes are left to makers and appliers.
std::vector<Row> round_trips() {
    std::vector<Row> all;
    // The shorter and empty targets make IPS use its size to cut to, and the equal one makes a
    // patch without changes.
    const std::pair<const char*, std::string> targets[] = {
        {"changed", b}, {"longer", longer}, {"shorter", shorter}, {"empty", ""}, {"equal", a}};
    for (const char* format : {"ips", "bps"})
        for (const auto& [name, target] : targets) {
            // The extension alone picks the format here, as no option is given.
            const std::string patch = std::string("p.") + format;
            // The result is compared with the target itself, so a patch that applies without
            // complaint but yields other bytes still fails.
            all.push_back({.name = std::string(format) + " " + name,
                           .args = {"apply", patch, "a.bin", "out.bin"},
                           .files = {{"a.bin", a}, {"b.bin", target}},
                           .expect = {{"out.bin", target}},
                           .out = {"Applied p." + std::string(format) + " to a.bin: wrote out.bin"},
                           .setup = made("a.bin", "b.bin", patch)});
        }
    // Any name, with the format named.
    all.push_back({.name = "bps named otherwise",
                   .args = {"apply", "patch.dat", "a.bin", "out.bin"},
                   .files = {{"a.bin", a}, {"b.bin", b}},
                   .expect = {{"out.bin", b}},
                   .setup = made("a.bin", "b.bin", "patch.dat", {"--bps"})});
    return all;
}

// Most rows pin the patch byte for byte. A new IPS record costs five bytes of offset and size,
// which decides when changes are joined: across a gap of 4, one record takes 5 + 8 = 13 bytes and
// two take 7 + 7 = 14; across a gap of 6, one takes 15 and two still 14. An RLE record may also
// run over bytes that already hold its value, as one record of 8 bytes beats two.
std::vector<Row> makers() {
    // At the offset that reads as EOF the record starts one byte earlier and carries the unchanged
    // 00 along. Past the original's end, zeros need no record, since growth fills with 00, but the
    // last byte must be written or the file would stay too short: hence the single 00 at 0xFFFFFF,
    // the highest offset three bytes can hold, for a target of exactly 16 MiB. One byte more is
    // refused with exit code 4. The moved block needs just two SourceCopy actions, of 2000 and
    // 1000 bytes, and no literal data.
    return {
        {.name = "two changes 4 bytes apart in one record",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", zeros}, {"b.bin", changed(zeros, 100, std::string("ab\0\0\0\0cd", 8))}},
         .expect = {{"p.ips", ips(record(100, std::string("ab\0\0\0\0cd", 8)))}}},
        {.name = "two changes 6 bytes apart in two records",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", zeros}, {"b.bin", changed(zeros, 100, std::string("ab\0\0\0\0\0\0cd", 10))}},
         .expect = {{"p.ips", ips(record(100, "ab") + record(108, "cd"))}}},
        {.name = "a run as RLE",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", zeros}, {"b.bin", changed(zeros, 100, std::string(200, 'A'))}},
         .expect = {{"p.ips", ips(rle(100, 200, 'A'))}}},
        {.name = "a run as RLE over unchanged bytes of its value",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", changed(zeros, 120, "AAAAAAAAAAAAAAAAAAAA")},
                   {"b.bin", changed(zeros, 100, std::string(60, 'A'))}},
         .expect = {{"p.ips", ips(rle(100, 60, 'A'))}}},
        {.name = "no record at the offset that reads as EOF",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", eof_source}, {"b.bin", eof_target}},
         .expect = {{"p.ips", ips(record(0x454F45, std::string("\0Z", 2)))}}},
        {.name = "records past the original's end",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", "abc"}, {"b.bin", "abcdef"}},
         .expect = {{"p.ips", ips(record(3, "def"))}}},
        {.name = "zeros past the end left to the growth",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", "abc"}, {"b.bin", std::string("abc\0\0\0\0\0\0\0\0\0\0x", 14)}},
         .expect = {{"p.ips", ips(record(13, "x"))}}},
        {.name = "a shorter file gets the size to cut to",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", "abcdef"}, {"b.bin", "abc"}},
         .expect = {{"p.ips", ips("", be(3, 3))}}},
        {.name = "equal files give a patch that changes nothing",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", "abc"}, {"b.bin", "abc"}},
         .expect = {{"p.ips", ips("")}},
         .out = {"The two files are the same: the patch changes nothing\n"}},
        {.name = "IPS past 16 MiB names BPS",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", "abc"}, {"b.bin", std::string((1u << 24) + 1, 'x')}},
         .exit_code = 4,
         .err = {"bytepatch: b.bin: 16777217 bytes: IPS describes files of at most 16 MiB", "BPS"},
         .absent = {"p.ips"}},
        {.name = "IPS of 16 MiB exactly",
         .args = {"create", "a.bin", "b.bin", "p.ips"},
         .files = {{"a.bin", "abc"}, {"b.bin", std::string(1u << 24, '\0')}},
         .expect = {{"p.ips", ips(record(0, std::string(3, '\0')) + record(0xFFFFFF, std::string(1, '\0')))}}},
        {.name = "BPS with metadata",
         .args = {"info", "p.bps"},
         .files = {{"a.bin", a}, {"b.bin", b}, {"m.xml", "<note>Übersetzung</note>"}},
         .out = {"format: BPS\n", "metadata: <note>Übersetzung</note>\n"},
         .setup = made("a.bin", "b.bin", "p.bps", {"--metadata", "m.xml"})},
        {.name = "BPS of a moved block costs a few bytes",
         .args = {"info", "p.bps"},
         .files = {{"a.bin", a}, {"b.bin", a.substr(1000) + a.substr(0, 1000)}},
         .out = {"SourceRead: 0\nTargetRead: 0\nSourceCopy: 2\n"},
         .setup = made("a.bin", "b.bin", "p.bps")},
    };
}

// The patches are written by the helpers above, not by the program's maker, so an error shared by
// maker and applier cannot hide. Exit code 6 stands for a CRC that does not match, and 2 for a
// file that cannot be opened or must not be written over.
std::vector<Row> appliers() {
    const File abc{"a.bin", "abc"};
    auto apply = [](const char* patch) { return std::vector<std::string>{"apply", patch, "a.bin", "out.bin"}; };
    // The row of all four actions goes thus: SourceRead gives abc, TargetRead adds XY, SourceCopy
    // moves to 2 and adds c, leaving its position at 3, and the next one moves back 2 to 1 and
    // adds b. TargetCopy then starts at 6, the b just written, and takes 4 bytes where only one
    // exists yet. It has to copy byte by byte, reading what it has just written, to end with
    // bbbbb.
    return {
        {.name = "IPS past the end grows the file with 00",
         .args = apply("p.ips"),
         .files = {abc, {"p.ips", ips(record(10, "Z"))}},
         .expect = {{"out.bin", std::string("abc\0\0\0\0\0\0\0Z", 11)}}},
        {.name = "IPS records in order, the later one winning",
         .args = apply("p.ips"),
         .files = {abc, {"p.ips", ips(record(0, "xy") + rle(1, 1, 'q'))}},
         .expect = {{"out.bin", "xqc"}}},
        {.name = "IPS cut to its size",
         .args = apply("p.ips"),
         .files = {abc, {"p.ips", ips(record(1, "Q"), be(2, 3))}},
         .expect = {{"out.bin", "aQ"}}},
        {.name = "IPS with data after EOF, ignored as others do",
         .args = apply("p.ips"),
         .files = {abc, {"p.ips", ips(record(1, "Q"), "{\"json\":1}")}},
         .err = {"bytepatch: warning: p.ips: 10 bytes after \"EOF\" ignored"},
         .expect = {{"out.bin", "aQc"}}},
        {.name = "a patch that changes nothing says so",
         .args = apply("p.ips"),
         .files = {abc, {"p.ips", ips(record(1, "b"))}},
         .expect = {{"out.bin", "abc"}},
         .out = {"The patch changes nothing in a.bin\n"}},
        {.name = "BPS of all four actions",
         .args = apply("p.bps"),
         .files = {abc,
                   {"p.bps", bps("abc", "abcXYcbbbbb",
                                 action(0, 3) + action(1, 2) + "XY" + action(2, 1) + offset(2) + action(2, 1) +
                                     offset(-2) + action(3, 4) + offset(6))}},
         .expect = {{"out.bin", "abcXYcbbbbb"}}},
        {.name = "BPS source of another CRC",
         .args = apply("p.bps"),
         .files = {abc, {"p.bps", bps("abd", "abd", action(0, 3))}},
         .exit_code = 6,
         .err = {"bytepatch: a.bin: 3 bytes, CRC32 352441C2; the patch is for a source of 3 bytes, CRC32 "},
         .absent = {"out.bin"}},
        {.name = "BPS source of another CRC, forced",
         .args = {"apply", "p.bps", "a.bin", "out.bin", "--force"},
         .files = {abc, {"p.bps", bps("abd", "abX", action(0, 2) + action(1, 1) + "X")}},
         .err = {"bytepatch: warning: a.bin: 3 bytes, CRC32 352441C2; the patch is for a source of 3 bytes",
                 "applied as --force asks\n"},
         .expect = {{"out.bin", "abX"}}},
        {.name = "BPS forced whose target then fails its CRC, written",
         .args = {"apply", "p.bps", "a.bin", "out.bin", "--force"},
         .files = {abc, {"p.bps", bps("abd", "abd", action(0, 3))}},
         .err = {"applied as --force asks\n", "bytepatch: warning: out.bin: the patched bytes' CRC32 is 352441C2",
                 "written as --force asks\n"},
         .expect = {{"out.bin", "abc"}}},
        {.name = "BPS target of another CRC",
         .args = apply("p.bps"),
         .files = {abc,
                   {"p.bps",
                    [] {
                        // The actions rebuild abc, but the footer claims the CRC of abd for the
                        // target. The source's CRC is right, so the run gets as far as checking
                        // the result.
                        std::string p =
                            "BPS1" + number(3) + number(3) + number(0) + action(0, 3) + crc("abc") + crc("abd");
                        // Sealed with a correct CRC, so that the target's CRC is the only thing
                        // wrong.
                        return p + crc(p);
                    }()}},
         .exit_code = 6,
         .err = {"bytepatch: out.bin: the patched bytes' CRC32 is 352441C2, where the patch gives "},
         .absent = {"out.bin"}},
        {.name = "BPS whose own CRC is wrong",
         .args = apply("p.bps"),
         .files = {abc,
                   {"p.bps",
                    [] {
                        std::string p = bps("abc", "abc", action(0, 3));
                        // The last byte belongs to the patch's own CRC, so flipping a bit of it
                        // leaves the header, the actions and the other two CRCs intact.
                        p.back() = static_cast<char>(p.back() ^ 1);
                        return p;
                    }()}},
         .exit_code = 6,
         .err = {"bytepatch: p.bps: its own CRC32 is "},
         .absent = {"out.bin"}},
        {.name = "a failed run leaves an existing output as it was",
         .args = apply("p.bps"),
         .files = {abc, {"out.bin", "old"}, {"p.bps", bps("abd", "abd", action(0, 3))}},
         .exit_code = 6,
         .err = {"CRC32"}},
        {.name = "an output that is the original",
         .args = {"apply", "p.ips", "a.bin", "a.bin"},
         .files = {abc, {"p.ips", ips(record(0, "x"))}},
         .exit_code = 2,
         .err = {"bytepatch: a.bin is also the input a.bin: refusing to write over it\n"}},
        {.name = "a patch that is the created patch's original",
         .args = {"create", "a.bin", "b.bin", "a.bin", "--ips"},
         .files = {abc, {"b.bin", "abd"}},
         .exit_code = 2,
         .err = {"refusing to write over it"}},
        {.name = "a missing patch",
         .args = apply("none.ips"),
         .files = {abc},
         .exit_code = 2,
         .err = {"bytepatch: cannot open none.ips: "}},
    };
}

// Every damage, refused with its offset and no output.
std::vector<Row> damages() {
    // Six bytes long; the messages below that name the source's end at 6 depend on it.
    const std::string src = "abcdef";
    // The message is the part of standard error that follows the patch's name, and has to be the
    // same for apply and info.
    struct Damage {
        const char* name;
        std::string patch;
        std::string message;
    };
    // The header claims 2 to the power of 60 bytes, while the 1000 bytes 80 are as many SourceRead
    // actions of one byte. The claim has to be refused by its size, before anyone tries to reserve
    // that much memory.
    std::string exabyte = "BPS1" + number(6) + number(std::uint64_t(1) << 60) + number(0) + std::string(1000, '\x80');
    exabyte += crc(src) + crc("");
    // With the patch's own CRC right, the refusal can only come from the size.
    exabyte += crc(exabyte);
    // Offsets count from the start of the patch and name the beginning of the broken item. A
    // record cut short is reported at 5, right behind PATCH, though its data breaks off later; a
    // bad cut size after one 6-byte record is at 5 + 6 + 3 = 14. The BPS number past the end has
    // three bytes without an end mark before a 12-byte footer, and must not read on into that
    // footer. In the bounds rows the rest of the patch is valid, so that one limit is tested at a
    // time.
    const Damage all[] = {
        {"neither format", "HELLO", "damaged at offset 0 (0x0): neither \"PATCH\" nor \"BPS1\""},
        {"IPS without EOF", "PATCH" + record(0, "x"), "damaged at offset 11 (0xB): the patch ends before \"EOF\""},
        {"IPS record cut in the middle", "PATCH" + record(0, "xyz").substr(0, 6),
         "damaged at offset 5 (0x5): a record of 3 bytes cut short (1 there)"},
        {"IPS record header cut", "PATCH" + be(0, 3) + "\x01",
         "damaged at offset 5 (0x5): a record's offset and size cut short"},
        {"IPS RLE cut", "PATCH" + rle(0, 3, 'x').substr(0, 7), "damaged at offset 5 (0x5): an RLE record cut short"},
        {"IPS RLE of count 0", ips(rle(0, 0, 'x')), "damaged at offset 5 (0x5): an RLE record of count 0"},
        {"IPS cut size cut short", ips(record(0, "x"), "\x01\x02"),
         "damaged at offset 14 (0xE): a size to cut to of 2 bytes"},
        {"BPS shorter than header and footer", "BPS1" + number(1), "shorter than a BPS header and footer (5 bytes)"},
        {"BPS number past the end", "BPS1" + number(6) + number(6) + "\x01\x01\x01" + std::string(12, '\0'),
         "damaged at offset 6 (0x6): the metadata size runs past the end"},
        {"BPS number past 64 bits",
         [&] {
             // Eleven bytes without the end mark carry 77 bits, more than 64, so the source size
             // at offset 4 must be refused before the number ends.
             std::string p = "BPS1" + std::string(11, '\0') + "\x80\x80\x80" + crc(src) + crc(src);
             return p + crc(p);
         }(),
         "damaged at offset 4 (0x4): the source size runs past 64 bits"},
        {"BPS SourceRead past the source's end", bps(src, src + "g", action(0, 7)),
         "SourceRead of 7 bytes at 0 reads past the source's end at 6"},
        {"BPS SourceCopy before the source's start", bps(src, "ab", action(2, 2) + offset(-1)),
         "SourceCopy moves before the start of the source"},
        {"BPS SourceCopy past the source's end", bps(src, "ab", action(2, 2) + offset(5)),
         "SourceCopy of 2 bytes at 5 reads past the source's end at 6"},
        {"BPS TargetCopy before the target's start", bps(src, "aa", action(1, 1) + "a" + action(3, 1) + offset(-1)),
         "TargetCopy moves before the start of the target written"},
        {"BPS TargetCopy past what is written", bps(src, "aa", action(1, 1) + "a" + action(3, 1) + offset(1)),
         "TargetCopy at 1 reads at or past what is written (1 bytes)"},
        {"BPS TargetRead past the footer", bps(src, std::string(40, 'a'), action(1, 30) + "abc"),
         "TargetRead of 30 bytes, 3 left before the footer"},
        {"BPS write past the target size", bps(src, "ab", action(0, 3)),
         "SourceRead of 3 bytes writes past the target's 2 bytes (0 written)"},
        {"BPS target not filled", bps(src, src, action(0, 5)),
         "the actions end with 5 of the target's 6 bytes written"},
        {"BPS metadata past the footer",
         [&] {
             // Built by hand because bps would write the true metadata size: 100 bytes are claimed
             // and only the two of xx stand before the footer.
             std::string p = "BPS1" + number(6) + number(6) + number(100) + "xx" + crc(src) + crc(src);
             return p + crc(p);
         }(),
         "metadata of 100 bytes, 2 left before the footer"},
        {"BPS target of an exabyte", exabyte, "a target of 1152921504606846976 bytes, more than the 1073741824"},
    };
    std::vector<Row> rows;
    // Each damage gives two rows, since both commands have to find it.
    for (const Damage& d : all) {
        // The source is there and sound, so exit code 5 can only be owed to the patch, and no
        // output may appear.
        rows.push_back({.name = std::string("apply ") + d.name,
                        .args = {"apply", "p.bin", "a.bin", "out.bin"},
                        .files = {{"a.bin", src}, {"p.bin", d.patch}},
                        .exit_code = 5,
                        .err = {"bytepatch: p.bin: ", d.message},
                        .absent = {"out.bin"}});
        // No source file is given: info must find the same damage from the patch alone, checking
        // reads from the source against the size in the header.
        rows.push_back({.name = std::string("info ") + d.name,
                        .args = {"info", "p.bin"},
                        .files = {{"p.bin", d.patch}},
                        .exit_code = 5,
                        .err = {"bytepatch: p.bin: ", d.message}});
    }
    return rows;
}

// The IPS records are out of order on purpose: the lowest offset, 0x10, comes last. The highest is
// the last byte of the run, 0x100 + 300 - 1 = 0x22B, not the offset of any record.
std::vector<Row> infos() {
    // The metadata FF FE is not valid UTF-8, so info gives its length instead of printing the
    // bytes. The actions are those of the four-action row in appliers, counted by kind.
    return {
        {.name = "info of IPS",
         .args = {"info", "p.ips"},
         .files = {{"p.ips", ips(record(0x20, "ab") + rle(0x100, 300, 'x') + record(0x10, "q"), be(0x500, 3))}},
         .out = {"format: IPS\nrecords: 3\nRLE records: 1\nlowest offset written: 0x10\nhighest offset written: "
                 "0x22B\ntruncation size: 1280\n"}},
        {.name = "info of BPS",
         .args = {"info", "p.bps"},
         .files = {{"p.bps", bps("abc", "abcXYcbbbbb",
                                 action(0, 3) + action(1, 2) + "XY" + action(2, 1) + offset(2) + action(2, 1) +
                                     offset(-2) + action(3, 4) + offset(6),
                                 std::string("\xFF\xFE", 2))}},
         .out = {"format: BPS\nsource size: 3\ntarget size: 11\nsource CRC32: 352441C2\ntarget CRC32: ",
                 "metadata: 2 bytes, not UTF-8 text\nSourceRead: 1\nTargetRead: 1\nSourceCopy: 2\nTargetCopy: 1\n"}},
    };
}

// Mistakes in the command line end with exit code 1. Several rows name files that do not exist, so
// they also show that the arguments are judged before any file is opened, which would give 2.
std::vector<Row> calls() {
    const File abc{"a.bin", "abc"};
    // In the last row -- ends the options, so -a.bin, -b.bin and -p are taken as names. With no
    // extension on -p, the format comes from --bps at the front.
    return {
        {.name = "too few", .args = {"apply", "p.ips", "a.bin"}, .exit_code = 1, .err = {"Too few arguments!\n"}},
        {.name = "too many", .args = {"info", "a", "b"}, .exit_code = 1, .err = {"bytepatch: info takes <patch>\n"}},
        {.name = "unknown command",
         .args = {"make", "a", "b"},
         .exit_code = 1,
         .err = {"bytepatch: unknown command make: expected create, apply or info\n"}},
        {.name = "a patch's name without a format",
         .args = {"create", "a.bin", "a.bin", "p.patch"},
         .files = {abc},
         .exit_code = 1,
         .err = {"bytepatch: p.patch ends in neither .ips nor .bps: give --ips or --bps\n"},
         .absent = {"p.patch"}},
        {.name = "both formats",
         .args = {"create", "a.bin", "a.bin", "p.ips", "--ips", "--bps"},
         .exit_code = 1,
         .err = {"bytepatch: --ips and --bps: give one format\n"}},
        {.name = "metadata for IPS",
         .args = {"create", "a.bin", "a.bin", "p.ips", "--metadata", "m"},
         .exit_code = 1,
         .err = {"bytepatch: --metadata is for BPS: IPS has none\n"}},
        {.name = "an option not for the command",
         .args = {"create", "a.bin", "a.bin", "p.ips", "--exact"},
         .exit_code = 1,
         .err = {"bytepatch: --exact is not for create\n"}},
        {.name = "an unknown option",
         .args = {"info", "p.ips", "--fast"},
         .exit_code = 1,
         .err = {"bytepatch: unknown option --fast\n"}},
        {.name = "options anywhere, and -- before a name with -",
         .args = {"--bps", "create", "--", "-a.bin", "-b.bin", "-p"},
         .files = {{"-a.bin", "abc"}, {"-b.bin", "abd"}},
         .out = {"Created -p, BPS, "}},
    };
}

std::vector<Row> all_rows() {
    std::vector<Row> all;
    // The parts are joined in this order into one suite, so row names must differ across all of
    // them: gtest does not accept two tests of the same name.
    for (auto part : {round_trips(), makers(), appliers(), damages(), infos(), calls()})
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Holds no state of its own; all a test needs comes in its row.
class Patches : public ::testing::TestWithParam<Row> {};
TEST_P(Patches, Row) { rows::check(GetParam()); }
// The rows read the strings declared above, which are initialised before this line's own
// registration.
INSTANTIATE_TEST_SUITE_P(Rows, Patches, ::testing::ValuesIn(all_rows()), kit::test::RowName{});

}  // namespace
