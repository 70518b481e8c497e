// The kit as its users run it: a span-list maker writes a script, the
// system's shell (sh, or cmd on Windows) runs each line of it with the
// built dumpers on PATH, and the listing that results must hold every span
// once, in order, with no gap and no overlap.

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

namespace {

namespace platform = kit::test::platform;

struct Span {
    std::string label;
    int start;
    int end;
};

struct Flavour {
    const char* name;
    const char* maker;
    const char* dumper;
    bool labels;
};

// The input is an image of memory from $7FF0; the spans cover $8000-$8080.
constexpr int org = 0x7FF0;
const std::vector<Span> spans = {{"Palette", 0x8000, 0x8020}, {"Sprites", 0x8020, 0x8023}, {"Tiles", 0x8023, 0x8080}};

std::string hex(int value, int digits) {
    static const char d[] = "0123456789abcdef";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) s[static_cast<std::size_t>(i)] = d[value & 15];
    return s;
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// One dumped block as the dumpers write it, with dsize 1 and 16 items a row.
std::string block(const Flavour& f, const Span& span, const std::string& image) {
    std::string s = f.labels ? span.label + ":\r\n"
                             : "; Working file image.bin from " + upper(hex(span.start, 4)) + " to " +
                                   upper(hex(span.end, 4)) + "\r\n";
    for (int a = span.start; a < span.end; ++a) {
        int column = (a - span.start) % 16;
        if (column == 0) s += "\t.byte ";
        // (Appended piece by piece: g++ 12 at -O3 takes "$" + hex(...) for an overlapping copy.)
        s += '$';
        s += hex(static_cast<unsigned char>(image[static_cast<std::size_t>(a - org)]), 2);
        s += column == 15 || a + 1 == span.end ? "\r\n" : ", ";
    }
    return s + (f.labels ? "\r\n" : "\r\n\r\n");
}

// The bytes of every ".byte" row of a listing, in the order they stand.
std::string bytes_listed(const std::string& listing) {
    std::string out;
    for (std::size_t at = 0; (at = listing.find('$', at)) != std::string::npos; at += 3)
        out.push_back(static_cast<char>(std::stoi(listing.substr(at + 1, 2), nullptr, 16)));
    return out;
}

void PrintTo(const Flavour& f, std::ostream* os) { *os << f.name; }

class EndToEnd : public ::testing::TestWithParam<Flavour> {};

TEST_P(EndToEnd, ScriptBuildsOneListingSpanAfterSpan) {
    const Flavour& f = GetParam();
    kit::test::ScratchDir dir;
    std::string image;
    for (int i = 0; i < 0xA0; ++i) image.push_back(static_cast<char>(i * 7 + 3));
    dir.write("image.bin", image);

    std::string list = std::string(f.dumper) + " image.bin out.asm 7FF0\n1 10\n";
    for (const Span& s : spans) list += (f.labels ? s.label + " " : "") + upper(hex(s.start, 4)) + "\n";
    list += (f.labels ? "End " : "") + upper(hex(spans.back().end, 4)) + "\n";
    dir.write("spans.lst", list);

    const std::string script = platform::script_name("spans");
    std::string command = platform::shell_in(dir.path(), {KIT_ROWDUMP_DIR, KIT_SPANLIST_DIR},
                                             std::string(f.maker) + " spans.lst " + script + " > maker.log && " +
                                                 platform::run_script(script) + " > run.log 2>&1");
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("maker.log") << dir.read("run.log");

    std::string expected;
    for (const Span& s : spans) expected += block(f, s, image);
    std::string listing = dir.read("out.asm");
    EXPECT_EQ(listing, expected);
    EXPECT_EQ(bytes_listed(listing), image.substr(0x10, 0x80));
    EXPECT_EQ(dir.read("maker.log"), platform::console("Finished!  3 lines written! ^_^\n\n"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Pairs, EndToEnd,
                         ::testing::Values(Flavour{"labelled", "spanlist2", "rowdump2", true},
                                           Flavour{"plain", "spanlist", "rowdump", false}),
                         kit::test::RowName{});
// clang-format on

}  // namespace
