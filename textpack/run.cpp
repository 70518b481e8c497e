/*
 * Turns the command line into a Call and hands it to search, dump or insert. Option values are
 * parsed and stored by a callback during the scan, while the plain words are collected for later.
 * After the scan come the checks that need the whole call: the command, its number of words, which
 * options it allows and which of them go together. The first failed check ends the run with a
 * message on err, so a step starts only with a call that passed them all.
 */
#include <string>
#include <string_view>
#include <vector>

#include "common/commandline.h"
#include "common/optionscan.h"
#include "common/standardoptions.h"
#include "textpack/steps.h"
#include "textpack/textpack.h"

namespace textpack {

namespace {

constexpr kit::ArgumentRule rule{
    .usage =
        "textpack search <file> <word> [--write-table TABLE]\n"
        "textpack dump <file> <table> <script> (--pointers OFFSET --count N [--split HI-OFFSET] [--stride S] "
        "| --range START-END [--fixed LENGTH]) [--at ADDRESS:OFFSET] [--name NAME]\n"
        "textpack insert <script> <file> [--table TABLE]\n"
        "\tsearch\t\tfind a word by the differences between its letters, and the table they imply\n"
        "\tdump\t\twrite a block of the file's strings, read through the table, into the script\n"
        "\tinsert\t\tput the script's strings back into the file and move their pointers\n"
        "\t--write-table TABLE\ta draft table of the whole alphabet of the first hit\n"
        "\t--pointers OFFSET, --count N\tN 16-bit little-endian pointers at OFFSET\n"
        "\t--split HI-OFFSET\tthe pointers' high bytes in a table of their own there\n"
        "\t--stride S\tbytes from one pointer to the next (2; 1 with --split)\n"
        "\t--range START-END\tstrings one after another, END included\n"
        "\t--fixed LENGTH\trecords of LENGTH bytes in the range, without end tokens\n"
        "\t--at ADDRESS:OFFSET\tthe file offset where a pointer's ADDRESS lies (needed with --pointers)\n"
        "\t--name NAME\tthe block's name in the script (block)\n"
        "\t--table TABLE\tinsert through this table (a new font) in place of the script's\n"
        "\toffsets and addresses in hexadecimal (0x or $ allowed); N, S and LENGTH in decimal\n"
        "\t--help, --version, and -- before arguments that begin with -\n",
    .fewest = 1,
    .most = 4,
    .too_many = "",
};

// Messages come here without the program name or a line break, since both are added here.
int refuse_call(const std::string& message, std::FILE* err) {
    return kit::refuse_call(rule, "textpack: " + message + "\n", err, err);
}

// One bit per option, so that the scan's set of given options can be tested against a command's
// mask. A new option needs a bit here, a row in the options table, a place in a mask and a case in
// the switch in run.
enum Option : unsigned {
    write_table = 1 << 0,
    pointers = 1 << 1,
    count = 1 << 2,
    split = 1 << 3,
    stride = 1 << 4,
    range = 1 << 5,
    fixed = 1 << 6,
    at = 1 << 7,
    name = 1 << 8,
    table = 1 << 9,
};
// An option left out of a command's mask is refused for that command, and one in no mask is
// refused for all three.
constexpr unsigned search_options = write_table;
constexpr unsigned dump_options = pointers | count | split | stride | range | fixed | at | name;
constexpr unsigned insert_options = table;

constexpr kit::OptionName options[] = {
    {"--write-table", write_table},
    {"--pointers", pointers},
    {"--count", count},
    {"--split", split},
    {"--stride", stride},
    {"--range", range},
    {"--fixed", fixed},
    {"--at", at},
    {"--name", name},
    {"--table", table},
};

// The largest offset taken: far beyond any file, and safe to add.
constexpr std::uint64_t number_limit = std::uint64_t(1) << 48;

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    Call call;
    Layout& l = call.layout;
    kit::OptionScan scan;
    // The callback returns an empty string to accept a value and a message to refuse it. Numbers
    // are parsed straight into the layout, so a refused one may leave a partial value there; this
    // does no harm, because any message ends the call before the layout is used.
    const std::string refused =
        kit::scan_options(args, options, scan, [&](const kit::OptionName& o, const char* value) -> std::string {
            const std::string_view v = value;
            const std::string shown(v);
            switch (static_cast<Option>(o.bit)) {
            case write_table: call.write_table = value; break;
            case table: call.table = value; break;
            case pointers:
                if (!hex_number(v, number_limit, l.offset))
                    return "--pointers takes a hexadecimal offset, not " + shown;
                l.pointers = true;
                break;
            case split:
                if (!hex_number(v, number_limit, l.split.emplace()))
                    return "--split takes a hexadecimal offset, not " + shown;
                break;
            case count:
                // decimal_number accepts 0, so the lower bound needs its own test here and for the
                // stride and the record length.
                if (!decimal_number(v, 65536, l.count) || l.count == 0)
                    return "--count takes a number of pointers from 1 to 65536, in decimal, not " + shown;
                break;
            case stride:
                if (!decimal_number(v, 65536, l.stride) || l.stride == 0)
                    return "--stride takes a number of bytes from 1 to 65536, in decimal, not " + shown;
                break;
            case fixed: {
                unsigned length = 0;
                if (!decimal_number(v, 65536, length) || length == 0)
                    return "--fixed takes a record length from 1 to 65536, in decimal, not " + shown;
                l.fixed = length;
                break;
            }
            case range: {
                // A hexadecimal number holds no dash, so the first one is the separator: 100-1FF
                // gives 0x100 and 0x1FF. An empty side, as in 100-, fails in hex_number. START may
                // equal END, which is a range of one byte because END is included.
                const std::size_t dash = v.find('-');
                if (dash == std::string_view::npos || !hex_number(v.substr(0, dash), number_limit, l.start) ||
                    !hex_number(v.substr(dash + 1), number_limit, l.end) || l.start > l.end)
                    return "--range takes START-END in hexadecimal, START not past END, not " + shown;
                break;
            }
            case at: {
                // 8000:10 says that address 0x8000 lies at file offset 0x10. The address stops at
                // 0xFFFF because the pointers have 16 bits.
                const std::size_t colon = v.find(':');
                if (colon == std::string_view::npos || !hex_number(v.substr(0, colon), 0xFFFF, l.at_address) ||
                    !hex_number(v.substr(colon + 1), number_limit, l.at_offset))
                    return "--at takes ADDRESS:OFFSET in hexadecimal, such as 8000:10, not " + shown;
                // A flag of its own is needed because 0:0 is a valid pair, so zeros cannot mean
                // that --at was left out.
                l.at_given = true;
                break;
            }
            case name:
                // The name becomes one word of the script's #block line, which is split at blanks
                // when it is read back; a blank in the name would shift every word after it.
                if (v.empty() || v.find_first_of(" \t\r\n") != std::string_view::npos)
                    return "--name takes a name without blanks, not \"" + shown + "\"";
                l.name = shown;
                break;
            }
            return {};
        });
    // A bad option value is reported even when --help or --version is also given.
    if (!refused.empty()) return refuse_call(refused, err);
    const std::vector<const char*>& words = scan.words;
    const unsigned given = scan.given;
    const bool help = scan.help, version = scan.version;
    // Answered wherever they stand, once the rest of the call is sound.
    if (version) {
        kit::print_version("textpack", out);
        return kit::exit_code(Exit::finished);
    }
    // A bare call counts as asking for help and succeeds. Options without a command do not: they
    // go on to the refusal for too few arguments.
    if (help || (words.empty() && given == 0)) {
        kit::print_usage(rule, out);
        return kit::exit_code(Exit::finished);
    }
    const std::string command = words.empty() ? "" : words[0];
    if (command != "search" && command != "dump" && command != "insert") {
        if (command.empty()) return kit::refuse_call(rule, "Too few arguments!\n", err, err);
        return refuse_call("unknown command " + command + ": expected search, dump or insert", err);
    }
    // The command itself is counted: dump has three words after it, the other two commands have
    // two.
    const std::size_t wanted = command == "dump" ? 4 : 3;
    if (words.size() < wanted) return kit::refuse_call(rule, "Too few arguments!\n", err, err);
    if (words.size() > wanted)
        return refuse_call(command == "search" ? "search takes <file> <word>"
                           : command == "dump" ? "dump takes <file> <table> <script>"
                                               : "insert takes <script> <file>",
                           err);
    const unsigned allowed = command == "search" ? search_options : command == "dump" ? dump_options : insert_options;
    // For example, dump with --table has a bit that dump_options lacks, so it is refused by name.
    // With several misplaced options, the one named is the first in the table's order, not the
    // first typed.
    for (const kit::OptionName& n : options)
        if ((given & n.bit) && !(allowed & n.bit))
            return refuse_call(std::string(n.name) + " is not for " + command, err);

    const Console console{out, err};
    if (command == "search") {
        call.file = words[1];
        call.word = words[2];
        return search(call, console);
    }
    if (command == "insert") {
        // insert takes the script before the file, the reverse of dump's order.
        call.script = words[1];
        call.file = words[2];
        return insert(call, console);
    }
    // The negations turn each masked bit into true or false before the comparison. The bits
    // themselves are 2 and 32 and would never be equal when both options are given. The two sides
    // match when both or neither are present, and both cases are refused.
    if (!(given & pointers) == !(given & range))
        return refuse_call("dump takes --pointers OFFSET --count N, or --range START-END: one of the two", err);
    if (given & pointers) {
        if (!(given & count)) return refuse_call("--pointers needs --count N, the number of pointers", err);
        // Without this pair a pointer's address cannot be turned into a place in the file.
        if (!(given & at))
            return refuse_call("--pointers needs --at ADDRESS:OFFSET, the file offset where an address lies", err);
        if (given & fixed) return refuse_call("--fixed is for --range: pointers' strings end with end tokens", err);
        // With split tables the low bytes stand side by side, so the next one is 1 byte on. This
        // waits until the scan is over because --stride may come before or after --split, and a
        // stride that was given must win. read_layout applies the same default, and block_line
        // leaves it unwritten, so the three must change together.
        if ((given & split) && !(given & stride)) l.stride = 1;
    } else if (given & (count | split | stride)) {
        // --at is missing from this list on purpose: a range block may carry it too, and the
        // script's #block line allows it there.
        return refuse_call("--count, --split and --stride are for --pointers", err);
    }
    call.file = words[1];
    call.table = words[2];
    call.script = words[3];
    return dump(call, console);
}

}  // namespace textpack
