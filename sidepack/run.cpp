/*
 * Reads the command line and hands the work to pack or unpack. One pass sorts the arguments into
 * words and options, and a faulty option is refused on the spot. The version, the usage and the
 * command are looked at after that, in this order, so a wrong option is refused even beside
 * --help. The result is the exit code of whichever path was taken.
 */
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/commandline.h"
#include "common/standardoptions.h"
#include "sidepack/sidepack.h"
#include "sidepack/steps.h"

namespace sidepack {

namespace {

constexpr kit::ArgumentRule rule{
    .usage =
        "sidepack unpack <image> <dir>\n"
        "sidepack pack <dir> <image> [--fwnes | --headerless]\n"
        "\tunpack\t\twrite the image's files and their manifest, disk.json, into <dir>\n"
        "\tpack\t\tbuild the image from <dir>/disk.json and the files it names\n"
        "\t--fwnes\t\twrite the image in the fwNES container\n"
        "\t--headerless\twrite the sides alone, without the container\n"
        "\t--help, --version, and -- before arguments that begin with -\n",
    .fewest = 1,
    .most = 3,
    .too_many = "",
};

// The usage, then the reason, both on the error stream: standard output
// stays for what a run was asked for.
int refuse(const std::string& message, std::FILE* err) {
    return kit::refuse_call(rule, "sidepack: " + message + "\n", err, err);
}

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    std::vector<const char*> words;
    const char* form_option = nullptr;
    Form form = Form::fwnes;
    bool options = true;
    bool help = false, version = false;
    for (const char* arg : args) {
        const std::string_view a = arg;
        // A lone "-" is a word, not an option, and after "--" everything is.
        if (!options || a == "-" || !a.starts_with('-')) {
            words.push_back(arg);
        } else if (a == "--") {
            options = false;
        } else if (a == "--help") {
            // Of --help and --version, the one given first is answered.
            help = !version;
        } else if (a == "--version") {
            version = !help;
        } else if (a == "--fwnes" || a == "--headerless") {
            // Compares the texts, so the same option given twice is accepted.
            if (form_option && a != form_option)
                return refuse("--fwnes and --headerless together: an image has one form", err);
            form_option = arg;
            form = a == "--fwnes" ? Form::fwnes : Form::headerless;
        } else {
            return refuse("unknown option " + std::string(a), err);
        }
    }
    // Answered wherever they stand, once the rest of the call is sound.
    if (version) {
        kit::print_version("sidepack", out);
        return kit::exit_code(Exit::finished);
    }
    // A call without words gets the usage as an answer, not a refusal, and `words[0]` below is
    // sure to exist.
    if (help || words.empty()) {
        kit::print_usage(rule, out);
        return kit::exit_code(Exit::finished);
    }
    const std::string_view command = words[0];
    if (command != "unpack" && command != "pack")
        return refuse("unknown command " + std::string(command) + ": expected unpack or pack", err);
    // The command itself is counted, so this means two operands.
    if (words.size() != 3)
        return refuse(std::string(command) + (command == "unpack" ? " takes <image> <dir>" : " takes <dir> <image>"),
                      err);
    if (command == "unpack") {
        if (form_option) return refuse(std::string(form_option) + " is for pack: unpack keeps the image's form", err);
        return unpack(words[1], words[2], {out, err});
    }
    // A null form leaves the choice to the manifest; `form` alone could not tell its default from
    // a given --fwnes.
    return pack(words[1], words[2], form_option ? &form : nullptr, {out, err});
}

}  // namespace sidepack
