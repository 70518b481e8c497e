#include <string>
#include <string_view>
#include <vector>

#include "bytepatch/bytepatch.h"
#include "bytepatch/steps.h"
#include "common/commandline.h"
#include "common/standardoptions.h"

namespace bytepatch {

namespace {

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

int refuse(const std::string& message, std::FILE* err) {
    return kit::refuse_call(rule, "bytepatch: " + message + "\n", err, err);
}

enum Option : unsigned {
    ips = 1 << 0,
    bps = 1 << 1,
    metadata = 1 << 2,
    exact = 1 << 3,
    force = 1 << 4,
};

struct OptionName {
    std::string_view name;
    Option option;
    bool value;
};
constexpr OptionName options[] = {
    {"--ips", ips, false},     {"--bps", bps, false},     {"--metadata", metadata, true},
    {"--exact", exact, false}, {"--force", force, false},
};

bool ends_with_folded(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    name.remove_prefix(name.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char ch = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
        if (ch != ending[i]) return false;
    }
    return true;
}

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    std::vector<const char*> words;
    Call call;
    unsigned given = 0;
    bool more_options = true;
    bool help = false, version = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!more_options || a == "-" || !a.starts_with('-')) {
            words.push_back(args[i]);
            continue;
        }
        if (a == "--") {
            more_options = false;
            continue;
        }
        if (a == "--help") {
            help = !version;
            continue;
        }
        if (a == "--version") {
            version = !help;
            continue;
        }
        const std::string_view name = a.substr(0, a.find('='));
        const OptionName* o = nullptr;
        for (const OptionName& n : options)
            if (n.name == name) o = &n;
        if (!o) return refuse("unknown option " + std::string(name), err);
        if (given & o->option) return refuse(std::string(name) + " given twice", err);
        given |= o->option;
        if (name.size() < a.size()) {
            if (!o->value) return refuse(std::string(name) + " takes no value", err);
            call.metadata = args[i] + name.size() + 1;
        } else if (o->value) {
            if (i + 1 == args.size()) return refuse(std::string(name) + " needs a value", err);
            call.metadata = args[++i];
        }
    }
    // Answered wherever they stand, once the rest of the call is sound.
    if (version) {
        kit::print_version("bytepatch", out);
        return kit::exit_code(Exit::finished);
    }
    if (help || (words.empty() && given == 0)) {
        kit::print_usage(rule, out);
        return kit::exit_code(Exit::finished);
    }
    const std::string command = words.empty() ? "" : words[0];
    if (command != "create" && command != "apply" && command != "info") {
        if (command.empty()) return kit::refuse_call(rule, "Too few arguments!\n", err, err);
        return refuse("unknown command " + command + ": expected create, apply or info", err);
    }
    const std::size_t wanted = command == "info" ? 2 : 4;
    if (words.size() < wanted) return kit::refuse_call(rule, "Too few arguments!\n", err, err);
    if (words.size() > wanted)
        return refuse(command == "create"  ? "create takes <original> <modified> <patch>"
                      : command == "apply" ? "apply takes <patch> <original> <output>"
                                           : "info takes <patch>",
                      err);
    const unsigned allowed = command == "create" ? (ips | bps | metadata) : command == "apply" ? (exact | force) : 0u;
    for (const OptionName& n : options)
        if ((given & n.option) && !(allowed & n.option))
            return refuse(std::string(n.name) + " is not for " + command, err);
    if ((given & ips) && (given & bps)) return refuse("--ips and --bps: give one format", err);

    const Console console{out, err};
    if (command == "create") {
        call.original = words[1];
        call.modified = words[2];
        call.patch = words[3];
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
    call.patch = words[1];
    return show_patch(call, console);
}

}  // namespace bytepatch
