/*
 * Turns the command line into a Call and hands it to create_patch, apply_patch or show_patch. The
 * options are scanned first, then version and help are answered, then the command, its word count
 * and its options are checked. Only a call that passes all of this reaches a command, so those
 * checks fail before run has opened or written a file. The commands take their streams from a
 * Console built from `out` and `err`.
 */
#include <string>
#include <string_view>
#include <vector>

#include "bytepatch/bytepatch.h"
#include "bytepatch/steps.h"
#include "common/commandline.h"
#include "common/optionscan.h"
#include "common/standardoptions.h"

namespace bytepatch {

namespace {

// The most words are a command and three paths. The exact number depends on the command, so run
// checks it itself.
constexpr kit::ArgumentRule rule{
    .usage =
        "bytepatch create <original> <modified> <patch.ips|patch.bps> [--ips|--bps] [--metadata FILE]\n"
        "bytepatch apply <patch> <original> <output> [--exact] [--force]\n"
        "bytepatch info <patch>\n"
        "\tcreate\t\tmake the patch that turns <original> into <modified>\n"
        "\tapply\t\twrite <original> patched as <output>, in the form of <original>\n"
        "\tinfo\t\tshow what a patch holds\n"
        "\t--ips, --bps\tthe format, where the patch's name does not end in .ips or .bps\n"
        "\t--metadata FILE\tthe bytes a BPS patch stores as its metadata\n"
        "\t--exact\t\tapply to the bytes as given: no FDS or iNES header taken off or put on\n"
        "\t--force\t\tapply a BPS patch to a source whose CRC32 is not the patch's\n"
        "\t--help, --version, and -- before arguments that begin with -\n",
    .fewest = 1,
    .most = 4,
    .too_many = "",
};

// For calls that cannot be run as given; the refuse that takes a Console is for trouble with a
// file. Overloading tells the two apart by their arguments.
int refuse(const std::string& message, std::FILE* err) {
    return kit::refuse_call(rule, "bytepatch: " + message + "\n", err, err);
}

// The options given are gathered in one mask, so each needs a bit of its own. The names ips and
// bps do not clash with Format::ips and Format::bps, because Format is a scoped enum.
enum Option : unsigned {
    ips = 1 << 0,
    bps = 1 << 1,
    metadata = 1 << 2,
    exact = 1 << 3,
    force = 1 << 4,
};

// The last field marks an option that takes a value, which only --metadata does.
constexpr kit::OptionName options[] = {
    {"--ips", ips, false},     {"--bps", bps, false},     {"--metadata", metadata, true},
    {"--exact", exact, false}, {"--force", force, false},
};

// Only the name is folded, and only its ASCII letters, so `ending` must be given in lower case:
// "GAME.IPS" matches ".ips".
bool ends_with_folded(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    // Taking off more than the view holds would be undefined, so the length test has to come
    // first.
    name.remove_prefix(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char ch = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (ch != ending[i]) return false;
    }
    return true;
}

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    Call call;
    kit::OptionScan scan;
    // The callback keeps the one value there is. The other options are read later from their bits
    // in scan.given.
    const std::string refused =
        kit::scan_options(args, options, scan, [&](const kit::OptionName& o, const char* value) -> std::string {
            if (o.bit == metadata) call.metadata = value;
            return {};
        });
    if (!refused.empty()) return refuse(refused, err);
    const std::vector<const char*>& words = scan.words;
    const unsigned given = scan.given;
    const bool help = scan.help, version = scan.version;
    // Answered wherever they stand, once the rest of the call is sound.
    if (version) {
        kit::print_version("bytepatch", out);
        return kit::exit_code(Exit::finished);
    }
    // A bare call shows the usage and succeeds. An option without a command, such as --ips alone,
    // goes on and is refused below for too few arguments.
    if (help || (words.empty() && given == 0)) {
        kit::print_usage(rule, out);
        return kit::exit_code(Exit::finished);
    }
    const std::string command = words.empty() ? "" : words[0];
    if (command != "create" && command != "apply" && command != "info") {
        if (command.empty()) return kit::refuse_call(rule, "Too few arguments!\n", err, err);
        return refuse("unknown command " + command + ": expected create, apply or info", err);
    }
    // The command itself counts as a word, so info with its one path needs 2 and the others need
    // 4.
    const std::size_t wanted = command == "info" ? 2 : 4;
    if (words.size() < wanted) return kit::refuse_call(rule, "Too few arguments!\n", err, err);
    if (words.size() > wanted)
        return refuse(command == "create"  ? "create takes <original> <modified> <patch>"
                      : command == "apply" ? "apply takes <patch> <original> <output>"
                                           : "info takes <patch>",
                      err);
    // For info the mask is 0, so any option in the table is refused.
    const unsigned allowed = command == "create" ? (ips | bps | metadata) : command == "apply" ? (exact | force) : 0u;
    // With several misplaced options, the one named is the first in the order of the table, not of
    // the command line.
    for (const kit::OptionName& n : options)
        if ((given & n.bit) && !(allowed & n.bit)) return refuse(std::string(n.name) + " is not for " + command, err);
    if ((given & ips) && (given & bps)) return refuse("--ips and --bps: give one format", err);

    const Console console{out, err};
    if (command == "create") {
        call.original = words[1];
        call.modified = words[2];
        call.patch = words[3];
        // An option outranks the name's ending: --bps with a patch called x.ips makes a BPS patch.
        if (given & ips)
            call.format = Format::ips;
        else if (given & bps)
            call.format = Format::bps;
        else if (ends_with_folded(call.patch, ".ips"))
            call.format = Format::ips;
        else if (ends_with_folded(call.patch, ".bps"))
            call.format = Format::bps;
        else
            return refuse(std::string(call.patch) + " ends in neither .ips nor .bps: give --ips or --bps", err);
        // This can only be tested once the format is settled, as the format may come from the
        // name: a patch called p.ips with --metadata is refused here.
        if (call.metadata && call.format == Format::ips) return refuse("--metadata is for BPS: IPS has none", err);
        return create_patch(call, console);
    }
    if (command == "apply") {
        call.patch = words[1];
        call.original = words[2];
        call.output = words[3];
        call.exact = given & exact;
        call.force = given & force;
        return apply_patch(call, console);
    }
    // Only info is left at this point, since unknown commands were refused above.
    call.patch = words[1];
    return show_patch(call, console);
}

}  // namespace bytepatch
