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
#include "common/replacefile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/textwriter.h"
#include "seamwalk/emulog.h"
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
    other_log = 5,
};

// The positional command line, as it has always been; with the options
// below it for --help and for a call whose options are refused, while a
// call without options still gets it alone.
constexpr std::string_view options_usage =
    "seamwalk <game-file> <game-startaddr> <cdl-file> <cdl-startaddr> <# bytes> <out-file> <print-addr> <org>\n"
    "seamwalk [--log kit|fceux|mesen|mesen2] [--syntax ca65|acme|xa|dasm] [--labels] <game-file> ... <org>\n"
    "  --log FORM     the cdl-file as FORM writes it: kit (bit 0 an instruction, bit 7 a word; the default),\n"
    "                 or the log of the emulator FCEUX, Mesen or Mesen2, whose marks of jump targets and\n"
    "                 subroutine entries give labels with --labels\n"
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
    LogForm log = LogForm::kit;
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
        } else if (option == "--log") {
            if (args.size() - o.used - 2 < 8)
                return kit::refuse_call(option_rule, "Option --log needs a form: kit, fceux, mesen or mesen2!\n", out,
                                        err);
            const LogForm* form = find_log_form(args[o.used + 1]);
            if (!form)
                return kit::refuse_call(
                    option_rule,
                    "Unknown log form " + std::string(args[o.used + 1]) + ": kit, fceux, mesen or mesen2!\n", out, err);
            o.log = *form;
            o.used += 2;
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
    // The out-file is replaced, so it must not be one of the inputs,
    // nor a binary file (an input of another run, named in the wrong place).
    if (kit::same_file(out_path, game_path) || kit::same_file(out_path, cdl_path) || kit::binary_file(out_path)) {
        errno = EINVAL;
        return cannot_open(game, cdl);
    }
    // Mesen2's head is checked before the out-file is touched; the CRC it
    // gives, only once the game file has gone by, at the end.
    std::uint32_t log_crc = 0;
    if (options.log == LogForm::mesen2) {
        unsigned char head[mesen2_head_size];
        errno = 0;
        const std::size_t n = std::fread(head, 1, sizeof head, cdl);
        if (n < sizeof head && std::ferror(cdl)) {
            const int cause = kit::failure_cause();
            std::fclose(game);
            std::fclose(cdl);
            kit::report(err, "Error reading file!\n", cause);
            return kit::exit_code(Exit::read_failed);
        }
        if (n < sizeof head || !mesen2_crc(head, log_crc)) {
            std::fclose(game);
            std::fclose(cdl);
            kit::report(err, "The cdl-file is no Mesen2 log: it does not begin with \"CDLv2\"!\n", EINVAL);
            return kit::exit_code(Exit::other_log);
        }
    }
    // Written whole or not at all: a failed run leaves the file as it was.
    kit::ReplaceFile asm_target;
    std::FILE* asm_file = asm_target.open(out_path);
    if (!asm_file) return cannot_open(game, cdl);
    std::fprintf(out, "Writing %s\n", out_path);
    std::fputs("Working...\n", out);

    const std::int32_t game_start = kit::scanhex(args[1]);
    const std::int32_t cdl_start = kit::scanhex(args[3]);
    const std::int32_t count = kit::scanhex(args[4]);
    const std::int32_t org = kit::scanhex(args[7]);

    kit::TextWriter asm_out(asm_file, kit::TextWriter::Owner::caller);
    const Syntax& syntax = options.syntax ? *options.syntax : listing ? listing_syntax : plain_source;
    RomCrc rom_crc;
    const bool check_crc = options.log == LogForm::mesen2;
    WalkEnd walked = walk({.syntax = syntax,
                           .labels = options.labels,
                           .out_name = out_path,
                           .game = game,
                           .cdl = cdl,
                           .game_start = game_start,
                           .cdl_start = cdl_start,
                           .count = count,
                           .org = static_cast<std::uint32_t>(org),
                           .game_form = {.crc = check_crc ? &rom_crc : nullptr},
                           .cdl_form = {.log = options.log, .head_read = check_crc},
                           .landings = options.log != LogForm::kit},
                          asm_out, out);
    if (check_crc && walked.read_error == 0) walked.read_error = read_on(game, rom_crc);

    const int read_error = walked.read_error;
    kit::FirstFailure closing;
    closing.check(std::fclose(game) == 0);
    closing.check(asm_out.release());
    closing.check(std::fclose(cdl) == 0);
    if (read_error != 0) {
        kit::report(err, "Error reading file!\n", read_error);
        return kit::exit_code(Exit::read_failed);
    }
    if (check_crc && rom_crc.ines() && log_crc != rom_crc.prg() && log_crc != rom_crc.prg_chr()) {
        kit::reportf(err, EINVAL,
                     "The cdl-file is the log of another ROM: CRC32 %08X, the game file's PRG ROM %08X, PRG and "
                     "CHR ROM %08X!\n",
                     static_cast<unsigned>(log_crc), static_cast<unsigned>(rom_crc.prg()),
                     static_cast<unsigned>(rom_crc.prg_chr()));
        return kit::exit_code(Exit::other_log);
    }
    if (!closing.failed()) closing.check(asm_target.commit());
    if (closing.failed()) {
        kit::report(err, "Error closing files!\n", closing.cause());
        return kit::exit_code(Exit::close_failed);
    }
    std::fprintf(out, "Finished!  %X bytes read!\n", static_cast<std::uint32_t>(walked.counter));
    return kit::exit_code(Exit::finished);
}

}  // namespace seamwalk
