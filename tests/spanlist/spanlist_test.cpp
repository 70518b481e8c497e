/*
 * Tables of test runs for the two forms of spanlist, giving the exit code, output, error reports
 * and files expected of a run. A list holds a head line, a tail line and then entries; two
 * neighbouring entries become one script line of head, start, end and tail, with the start's label
 * before the tail in the labelled form. The helpers writes and empties derive the common
 * expectations from a row's own arguments, and other rows spell out their fields. KIT_CASES ties a
 * table to the wrapper that picks its form. A failing run must leave an old script as it was.
 */
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "spanlist/spanlist.h"
#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

namespace {

namespace fs = std::filesystem;
using kit::test::Case;

// Fixes the form, so that what remains is a function of the arguments and two streams, which is
// what KIT_CASES is given below. The qualified spanlist::plain matters: a bare plain in here would
// name this function itself.
int plain(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    return spanlist::run(spanlist::plain, args, out, err);
}

int labelled(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    return spanlist::run(spanlist::labelled, args, out, err);
}

// The list to read comes first and the script to write second. The swapped-names row turns on this
// order: it puts the example text in the file given second and expects it back unchanged.
const std::vector<std::string> list_and_script = {"spans.lst", "spans.sh"};

// The count is of script lines, not of entries: three entries give finished(2), and a lone entry
// gives finished(0).
std::string finished(std::size_t lines) { return "Finished!  " + std::to_string(lines) + " lines written! ^_^\n\n"; }

// The last line gets its CR LF too, and the list's own line ends have no bearing on it. No lines
// give an empty string, which as an expectation means a script that exists but is empty.
std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// A run that reads `list` to its end and writes these script lines.
Case writes(std::string name, std::string list, std::vector<std::string> lines) {
    // The count in the message and the bytes of the script come from the same vector, so a row
    // cannot contradict itself. That is why lines is passed on without a move: both fields need
    // it.
    return {.name = std::move(name),
            .args = list_and_script,
            .files = {{"spans.lst", std::move(list)}},
            .exit_code = 0,
            .out = finished(lines.size()),
            .reports = {},
            .expect = {{"spans.sh", crlf(lines)}}};
}

// A run that writes no script line: an old script is left empty when the
// run succeeds, and as it was when it fails.
Case empties(std::string name, std::string list, int exit_code, std::string out,
             std::vector<kit::test::Report> reports) {
    // The old script is what gives these rows their force. After exit code 0 an empty file shows
    // that the run cleared it, and after another code the old text shows that the run did not
    // touch it.
    return {.name = std::move(name),
            .args = list_and_script,
            .files = {{"spans.lst", std::move(list)}, {"spans.sh", "an old script\n"}},
            .exit_code = exit_code,
            .out = std::move(out),
            .reports = std::move(reports),
            .expect = {{"spans.sh", exit_code == 0 ? "" : "an old script\n"}}};
}

const std::string head = "rowdump game.bin tables.asm 7FF0";
const std::string head2 = "rowdump2 game.bin tables.asm 7FF0";
// Expected in out, not among the reports, when the number of arguments is wrong. With no arguments
// at all it comes with exit code 0, with one or three it comes with 1.
const std::string usage = "spanlist <in-file> <out-file>\n\n";
const std::string usage2 = "spanlist2 <in-file> <out-file>\n\n";
// Three entries make two spans, 8000 to 8020 and 8020 to 8080: an inner entry ends one span and
// starts the next, and the last entry starts none. The second line, 1 10, moves to the end of both
// script lines.
const std::string example = head + "\n1 10\n8000\n8020\n8080\n";
const std::vector<std::string> example_script = {head + " 8000 8020 1 10", head + " 8020 8080 1 10"};
// The label printed is that of the entry that starts the span, so Palette goes with 8000 8020, and
// End, which starts nothing, is in no script line.
const std::string example2 = head2 + "\n1 10\nPalette 8000\nSprites 8020\nEnd 8080\n";
const std::vector<std::string> example2_script = {head2 + " 8000 8020 Palette 1 10", head2 + " 8020 8080 Sprites 1 10"};
// This message and opening are expected as reports, paired with an errno value, or with 0 for a
// list that just ends too soon. The text in nothing is expected in out instead, though its exit
// code is 3 as well.
const std::string unexpected_end = "Unexpected end of file found!\n";
const std::string opening = "Error opening files!\n";
const std::string nothing = "Ain't nothing to read.\n";
const kit::test::Report too_few = kit::test::Report::line("Too few arguments!\n");
// With these, one row has a line of over 3000 characters as head, 120 as tail, and 98 and 5000 as
// entries. A reader with a fixed buffer would cut or split one of them and so change the script.
const std::string long_head = head + " " + std::string(3000, 'h');
const std::string long_tail = std::string(120, 't');
const std::string long_entry = std::string(5000, 'e');
const std::string line98 = std::string(94, 'a') + "8000";

// What the link leads to comes first and its new name second, as for create_symlink:
// link("spans.lst", "spans.sh") makes spans.sh another way to the list.
void link(const char* target, const char* name) { fs::create_symlink(target, name); }

// A plain entry is its whole line without the break, so the entries 8000, empty and 8020 give "h
// 8000  t", the two blanks enclosing the empty end. Exit code 1 is for the argument count, 2 for
// opening, 3 for a list with too few lines, 4 for reading and 5 for closing. EINVAL marks a script
// refused for what it is: the list itself or a binary file. On Linux /dev/full opens but fails
// writes with ENOSPC, and reading /proc/self/mem from its start gives EIO.
const std::vector<Case> plain_rows = {
    writes("worked example", example, example_script),
    writes("CR LF line ends give the same script", head + "\r\n1 10\r\n8000\r\n8020\r\n8080\r\n", example_script),
    writes("a last line without a break counts", head + "\n1 10\n8000\n8020\n8080", example_script),
    writes("blanks at either end of a line stay in its field", " h  \n\t1 10 \n 8000\n8020  \n",
           {" h    8000 8020   \t1 10 "}),
    writes("an empty entry line is an entry with empty text", "h\nt\n8000\n\n8020\n", {"h 8000  t", "h  8020 t"}),
    writes("an entry with a comment passes whole", "h\nt\n8000 ; palette\n8020\n", {"h 8000 ; palette 8020 t"}),
    writes("empty head and tail lines leave a blank at each end", "\n\n8000\n8020\n", {" 8000 8020 "}),
    writes("equal and falling addresses still give lines", "h\nt\n8020\n8000\n8000\n",
           {"h 8020 8000 t", "h 8000 8000 t"}),
    writes("long lines are read whole", long_head + "\n" + long_tail + "\n" + line98 + "\n" + long_entry + "\r\n8080",
           {long_head + " " + line98 + " " + long_entry + " " + long_tail,
            long_head + " " + long_entry + " 8080 " + long_tail}),
    empties("one entry empties an old script", "h\nt\n8000\n", 0, finished(0), {}),
    empties("head and tail alone: nothing to read", "h\r\nt\r\n", 3, nothing, {}),
    empties("one line: unexpected end", "h\n", 3, "", {{unexpected_end, 0}}),
    empties("empty list: unexpected end", "", 3, "", {{unexpected_end, 0}}),
    {.name = "no arguments", .exit_code = 0, .out = usage},
    {.name = "one argument",
     .args = {"spans.lst"},
     .exit_code = 1,
     .out = usage,
     .reports = {too_few},
     .absent = {"spans.lst"}},
    {.name = "three arguments",
     .args = {"a.lst", "b.lst", "spans.sh"},
     .files = {{"a.lst", example}, {"b.lst", example}},
     .exit_code = 1,
     .out = usage + "Too many parameters!\n",
     .absent = {"spans.sh"}},
    {.name = "missing list",
     .args = list_and_script,
     .exit_code = 2,
     .reports = {{opening, ENOENT}},
     .absent = {"spans.sh"}},
    {.name = "list is a directory",
     .args = list_and_script,
     .exit_code = 2,
     .reports = {{opening, EISDIR}},
     .absent = {"spans.sh"},
     .setup = [] { fs::create_directory("spans.lst"); }},
    {.name = "script in a missing directory",
     .args = {"spans.lst", "none/spans.sh"},
     .files = {{"spans.lst", example}},
     .exit_code = 2,
     .reports = {{opening, ENOENT}},
     .expect = {{"spans.lst", example}}},
    {.name = "script is a directory",
     .args = {"spans.lst", "scripts"},
     .files = {{"spans.lst", example}},
     .exit_code = 2,
     .reports = {{opening, EISDIR}},
     .setup = [] { fs::create_directory("scripts"); }},
    {.name = "list as its own script is left unchanged",
     .args = {"spans.lst", "./spans.lst"},
     .files = {{"spans.lst", example}},
     .exit_code = 2,
     .reports = {{opening, EINVAL}},
     .expect = {{"spans.lst", example}}},
    {.name = "script linked to the list",
     .args = list_and_script,
     .files = {{"spans.lst", example}},
     .exit_code = 2,
     .reports = {{opening, EINVAL}},
     .expect = {{"spans.lst", example}},
     .setup = [] { link("spans.lst", "spans.sh"); }},
    {.name = "a binary file as the script is left unchanged",
     .args = {"spans.lst", "game.nes"},
     .files = {{"spans.lst", example}, {"game.nes", "NES\x1a" + std::string(12, '\0')}},
     .exit_code = 2,
     .reports = {{opening, EINVAL}},
     .expect = {{"spans.lst", example}, {"game.nes", "NES\x1a" + std::string(12, '\0')}}},
    {.name = "the null device as the script is not examined",
     .args = {"spans.lst", kit::test::platform::choose<std::string>("/dev/null", "NUL")},
     .files = {{"spans.lst", example}},
     .exit_code = 0,
     .out = finished(2)},
    {.name = "a full disk fails the close",
     .args = list_and_script,
     .files = {{"spans.lst", example}},
     .exit_code = 5,
     .reports = {{"Error closing files!\n", ENOSPC}},
     .setup = [] { link("/dev/full", "spans.sh"); }},
    {.name = "a list that cannot be read",
     .args = {"/proc/self/mem", "spans.sh"},
     .exit_code = 4,
     .reports = {{"Error reading file!\n", EIO}},
     .absent = {"spans.sh"}},
    {.name = "a list that cannot be read leaves an old script as it was",
     .args = {"/proc/self/mem", "spans.sh"},
     .files = {{"spans.sh", "an old script\n"}},
     .exit_code = 4,
     .reports = {{"Error reading file!\n", EIO}},
     .expect = {{"spans.sh", "an old script\n"}}},

    // Without a list, the file named as the script is not touched.
    {.name = "a missing list leaves an old script as it was",
     .args = list_and_script,
     .files = {{"spans.sh", "an old script\n"}},
     .exit_code = 2,
     .out = "",
     .reports = {{opening, ENOENT}},
     .expect = {{"spans.sh", "an old script\n"}}},
    {.name = "a directory as the list leaves an old script as it was",
     .args = list_and_script,
     .files = {{"spans.lst/x", ""}, {"spans.sh", "an old script\n"}},
     .exit_code = 2,
     .out = "",
     .reports = {{opening, EISDIR}},
     .expect = {{"spans.sh", "an old script\n"}}},
};

KIT_CASES(Spanlist, plain, plain_rows);

// Here an entry is split at white space: the first word is the label, the second the address, and
// later words are dropped. A lone word is the label while its whole line, blanks included, is the
// address, so "  Solo  " after "A 8000" ends that span as "h 8000   Solo   A t". Lines without a
// word are skipped, where the plain form takes an empty line as an entry.
const std::vector<Case> labelled_rows = {
    writes("worked example", example2, example2_script),
    writes("CR LF line ends give the same script", head2 + "\r\n1 10\r\nPalette 8000\r\nSprites 8020\r\nEnd 8080",
           example2_script),
    writes("any white space parts the words", "h\nt\n\t Palette \v\f8000\r\nSprites\t8020  \nEnd 8080\n",
           {"h 8000 8020 Palette t", "h 8020 8080 Sprites t"}),
    writes("a third word is dropped", "h\nt\nPalette 8000 ; colours\nEnd 8020 more\n", {"h 8000 8020 Palette t"}),
    writes("a lone word is the label and the whole line the address", "h\nt\nA 8000\n  Solo  \nB 8040\n",
           {"h 8000   Solo   A t", "h   Solo   8040 Solo t"}),
    writes("a lone word keeps no CR of its line break", "h\r\nt\r\nSolo\r\nEnd 8020\r\n", {"h Solo 8020 Solo t"}),
    writes("lines without a word are skipped",
           head2 + "\n1 10\n\n \t\nPalette 8000\n\r\nSprites 8020\n  \n\nEnd 8080\n\n", example2_script),
    writes("blank lines after a lone entry make no span", "h\nt\nOnly 8000\n\n \n", {}),
    writes("bytes above 127 are no white space", "h\nt\nCaf\xC3\xA9\xA0X 8000\nEnd 8020\n",
           {"h 8000 8020 Caf\xC3\xA9\xA0X t"}),
    writes("long words are read whole", "h\nt\n" + long_entry + " " + long_entry + "1\nEnd 8020\n",
           {"h " + long_entry + "1 8020 " + long_entry + " t"}),
    empties("only blank entry lines: nothing to read", "h\nt\n\n   \n\t\n", 3, nothing, {}),
    {.name = "no arguments", .exit_code = 0, .out = usage2},
    {.name = "one argument", .args = {"spans.lst"}, .exit_code = 1, .out = usage2, .reports = {too_few}},
    {.name = "three arguments",
     .args = {"a", "b", "c"},
     .exit_code = 1,
     .out = usage2 + "Too many parameters!\n",
     .absent = {"b", "c"}},

    {.name = "swapped names leave the list as it was",
     .args = {"tables.sh", "tables.lst"},
     .files = {{"tables.lst", example2}},
     .exit_code = 2,
     .out = "",
     .reports = {{opening, ENOENT}},
     .expect = {{"tables.lst", example2}},
     .absent = {"tables.sh"}},
};

// Both tables have rows called "worked example" and "no arguments", so the suite name is what
// tells their failures apart.
KIT_CASES(Spanlist2, labelled, labelled_rows);

}  // namespace
