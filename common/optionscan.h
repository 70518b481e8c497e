#pragma once

// The command line of a program with options, as users expect it: options
// anywhere among the words, "--" before words that begin with "-", "-" a
// word, a value after its option or joined to it by "=", each option once,
// and --help and --version wherever they stand (the first of the two
// given wins).

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// An option: its name ("--width"), its bit among the program's, and
// whether it takes a value.
struct OptionName {
    std::string_view name;
    unsigned bit;
    bool value = true;
};

struct OptionScan {
    std::vector<const char*> words;  // the arguments that are no options
    unsigned given = 0;              // the bits of the options given
    bool help = false, version = false;
};

// Scans `args` into `scan`, giving each option in turn to `take(option,
// value)` (value null for one that takes none), which gives an empty text to
// go on or the reason to refuse the call. Gives the first such reason, or
// "unknown option --x", "--x given twice", "--x takes no value" or "--x
// needs a value"; empty when the call is sound.
template <typename Take>
std::string scan_options(std::span<const char* const> args, std::span<const OptionName> options, OptionScan& scan,
                         Take take) {
    bool more_options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (!more_options || a == "-" || !a.starts_with('-')) {
            scan.words.push_back(args[i]);
        } else if (a == "--") {
            more_options = false;
        } else if (a == "--help") {
            scan.help = !scan.version;
        } else if (a == "--version") {
            scan.version = !scan.help;
        } else {
            const std::string_view name = a.substr(0, a.find('='));
            const OptionName* o = nullptr;
            for (const OptionName& n : options)
                if (n.name == name) o = &n;
            if (!o) return "unknown option " + std::string(name);
            if (scan.given & o->bit) return std::string(name) + " given twice";
            scan.given |= o->bit;
            const char* value = nullptr;
            if (name.size() < a.size()) {
                if (!o->value) return std::string(name) + " takes no value";
                value = args[i] + name.size() + 1;
            } else if (o->value) {
                if (i + 1 == args.size()) return std::string(name) + " needs a value";
                value = args[++i];
            }
            if (std::string why = take(*o, value); !why.empty()) return why;
        }
    }
    return {};
}

}  // namespace kit
