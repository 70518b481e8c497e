#include "seamwalk/seamwalk.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/binaryfile.h"
#include "common/commandline.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/textwriter.h"
#include "seamwalk/syntax.h"
#include "seamwalk/walk.h"

namespace seamwalk {

namespace {

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,
    close_failed = 3,
    read_failed = 4,
};

// The positional command line, as it has always been; with the options
// below it for --help and for a call whose options are refused, while a
// call without options still gets it alone.
constexpr std::string_view options_usage =
    "seamwalk <game-file> <game-startaddr> <cdl-file> <cdl-startaddr> <# bytes> <out-file> <print-addr> <org>\n"
    "seamwalk [--syntax ca65|acme|xa|dasm] [--labels] <game-file> ... <org>\n"
    "  --syntax NAME  source for the assembler NAME (ca65, acme, xa or dasm), which assembles it back\n"
    "                 to the bytes walked\n"
    "  --labels       with --syntax: a label at every branch, jump and read target in the walked range\n";

constexpr kit::ArgumentRule rule{
    .usage = options_usage.substr(0, options_usage.find('\n') + 1),
    .fewest = 8,
    .most = 8,
    .too_many = "Too many arguments!\n",
};

constexpr kit::ArgumentRule option_rule{
    .usage = options_usage,
    .fewest = 8,
    .most = 8,
    .too_many = "Too many arguments!\n",
};

struct Options {
    const Syntax* syntax = nullptr;
    bool labels = false;
    std::size_t used = 0;  // arguments taken by the options
};

// Options stand before the eight positional arguments, so only a call of
// more than eight can hold one: every call of today keeps its meaning. Gives
// the exit code of a refused call, or nothing.
std::optional<int> read_options(std::span<const char* const> args, Options& o, std::FILE* out, std::FILE* err) {
    while (args.size() - o.used > 8 && std::string_view(args[o.used]).starts_with("--")) {
        const std::string_view option = args[o.used];
        if (option == "--labels") {
            o.labels = true;
            ++o.used;
        } else if (option == "--syntax") {
            if (args.size() - o.used - 2 < 8)
                return kit::refuse_call(option_rule, "Option --syntax needs a name: ca65, acme, xa or dasm!\n", out,
                                        err);
            o.syntax = find_syntax(args[o.used + 1]);
            if (!o.syntax)
                return kit::refuse_call(
                    option_rule, "Unknown syntax " + std::string(args[o.used + 1]) + ": ca65, acme, xa or dasm!\n", out,
                    err);
            o.used += 2;
        } else {
            return kit::refuse_call(option_rule, "Unknown option " + std::string(option) + "!\n", out, err);
        }
    }
    if (o.labels && !o.syntax) return kit::refuse_call(option_rule, "Option --labels needs --syntax!\n", out, err);
    return std::nullopt;
}

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    // Only a program's main passes "--help" on alone.
    if (args.size() == 1 && std::string_view(args[0]) == "--help") {
        kit::print_usage(option_rule, out);
        return kit::exit_code(Exit::finished);
    }
    Options options;
    if (auto refused = read_options(args, options, out, err)) return *refused;
    args = args.subspan(options.used);
    if (auto refused = kit::check_count(rule, args.size(), out, err)) return *refused;
    const bool listing = args[6][0] == 'y';
    if (listing && options.syntax)
        return kit::refuse_call(option_rule, "A listing (print-addr y) takes neither --syntax nor --labels!\n", out,
                                err);
    const char* game_path = args[0];
    const char* cdl_path = args[2];
    const char* out_path = args[5];

    auto cannot_open = [err](std::FILE* game, std::FILE* cdl) {
        int saved = errno;
        if (game) std::fclose(game);
        if (cdl) std::fclose(cdl);
        kit::report(err, "Error opening file!\n", saved);
        return kit::exit_code(Exit::open_failed);
    };
    std::FILE* game = kit::open_file(game_path, "rb");
    if (!game) return cannot_open(nullptr, nullptr);
    std::fprintf(out, "Loaded %s\n", game_path);
    std::FILE* cdl = kit::open_file(cdl_path, "rb");
    if (!cdl) return cannot_open(game, nullptr);
    std::fprintf(out, "Loaded %s\n", cdl_path);
    // Opening the out-file empties it, so it must not be one of the inputs,
    // nor a binary file (an input of another run, named in the wrong place).
    if (kit::same_file(out_path, game_path) || kit::same_file(out_path, cdl_path) || kit::binary_file(out_path)) {
        errno = EINVAL;
        return cannot_open(game, cdl);
    }
    std::FILE* asm_file = kit::open_file(out_path, "wb");
    if (!asm_file) return cannot_open(game, cdl);
    std::fprintf(out, "Writing %s\n", out_path);
    std::fputs("Working...\n", out);

    const std::int32_t game_start = kit::scanhex(args[1]);
    const std::int32_t cdl_start = kit::scanhex(args[3]);
    const std::int32_t count = kit::scanhex(args[4]);
    const std::int32_t org = kit::scanhex(args[7]);

    kit::TextWriter asm_out(asm_file);
    const Syntax& syntax = options.syntax ? *options.syntax : listing ? listing_syntax : plain_source;
    const WalkEnd walked = walk(
        {syntax, options.labels, out_path, game, cdl, game_start, cdl_start, count, static_cast<std::uint32_t>(org)},
        asm_out, out);

    const int read_error = walked.read_error;
    kit::FirstFailure closing;
    closing.check(std::fclose(game) == 0);
    closing.check(asm_out.close());
    closing.check(std::fclose(cdl) == 0);
    if (read_error != 0) {
        kit::report(err, "Error reading file!\n", read_error);
        return kit::exit_code(Exit::read_failed);
    }
    if (closing.failed()) {
        kit::report(err, "Error closing files!\n", closing.cause());
        return kit::exit_code(Exit::close_failed);
    }
    std::fprintf(out, "Finished!  %X bytes read!\n", static_cast<std::uint32_t>(walked.counter));
    return kit::exit_code(Exit::finished);
}

}  // namespace seamwalk
