#include "seamwalk/seamwalk.h"

#include <cerrno>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/binaryfile.h"
#include "common/commandline.h"
#include "common/failure.h"
#include "common/ines.h"
#include "common/openfile.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/textwriter.h"
#include "seamwalk/emulog.h"
#include "seamwalk/hardware.h"
#include "seamwalk/names.h"
#include "seamwalk/symbols.h"
#include "seamwalk/syntax.h"
#include "seamwalk/usernames.h"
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
    "seamwalk [--log kit|fceux|mesen|mesen2] [--syntax ca65|acme|xa|dasm] [--labels] [--word-labels]\n"
    "         [--bytes-per-line N] [--hardware nes|fds] [--symbols FILE]... [--write-symbols FILE]\n"
    "         <game-file> ... <org>\n"
    "  --log FORM            the cdl-file as FORM writes it: kit (bit 0 an instruction, bit 7 a word; the\n"
    "                        default), or the log of the emulator FCEUX, Mesen or Mesen2, whose marks of\n"
    "                        jump targets and subroutine entries give labels with --labels\n"
    "  --syntax NAME         source for the assembler NAME (ca65, acme, xa or dasm), which assembles it\n"
    "                        back to the bytes walked\n"
    "  --labels              with --syntax: a label at every branch, jump and read target in the walked\n"
    "                        range, and the vectors' targets named nmi, reset and irq\n"
    "  --word-labels         with --labels: data words, and jump tables read by the code, that lead\n"
    "                        into the range refer to labels too\n"
    "  --bytes-per-line N    with --syntax: up to N data bytes a line (1 to 32, 8 if not given)\n"
    "  --hardware nes|fds    with --syntax: the machine's registers (and the disk system's BIOS calls)\n"
    "                        by name\n"
    "  --symbols FILE        with --labels: the names (and comments) of a Mesen label file (.mlb), an\n"
    "                        FCEUX name list (.nl, .ram.nl, .N.nl) or \"name = $ADDR\" lines; a name in\n"
    "                        the range replaces its label, others become equates; given again, the\n"
    "                        later file wins\n"
    "  --write-symbols FILE  with --labels: the labels and equates for a debugger, as FILE's ending\n"
    "                        tells: .mlb, PREFIX.nl (PREFIX.ram.nl and PREFIX.N.nl for each PRG bank),\n"
    "                        else \"name = $ADDR\" lines\n";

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
    bool word_labels = false;
    std::uint32_t bytes_per_line = 0;  // 0: not given
    const Hardware* hardware = nullptr;
    std::vector<const char*> symbols;
    const char* write_symbols = nullptr;
    std::size_t used = 0;  // arguments taken by the options
};

// A decimal count from 1 to 32, or 0.
std::uint32_t row_length(std::string_view text) {
    if (text.empty() || text.size() > 2) return 0;
    std::uint32_t n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return 0;
        n = n * 10 + static_cast<std::uint32_t>(ch - '0');
    }
    return n <= 32 ? n : 0;
}

// The notes a line each: with thousands of names there may be as many, so
// not each through a format. fputs stops at a NUL byte, as "%s" does.
void put_notes(const std::vector<std::string>& notes, std::FILE* out) {
    for (const std::string& note : notes) {
        std::fputs(note.c_str(), out);
        std::fputc('\n', out);
    }
}

// Options stand before the eight positional arguments, so only a call of
// more than eight can hold one: every call of today keeps its meaning. Gives
// the exit code of a refused call, or nothing.
std::optional<int> read_options(std::span<const char* const> args, Options& o, std::FILE* out, std::FILE* err) {
    while (args.size() - o.used > 8 && std::string_view(args[o.used]).starts_with("--")) {
        const std::string_view option = args[o.used];
        // An option with a value takes it only where eight arguments
        // follow.
        const bool has_value = args.size() - o.used - 2 >= 8;
        if (option == "--labels") {
            o.labels = true;
            ++o.used;
        } else if (option == "--log") {
            if (!has_value)
                return kit::refuse_call(option_rule, "Option --log needs a form: kit, fceux, mesen or mesen2!\n", out,
                                        err);
            const LogForm* form = find_log_form(args[o.used + 1]);
            if (!form)
                return kit::refuse_call(
                    option_rule,
                    "Unknown log form " + std::string(args[o.used + 1]) + ": kit, fceux, mesen or mesen2!\n", out, err);
            o.log = *form;
            o.used += 2;
        } else if (option == "--word-labels") {
            o.word_labels = true;
            ++o.used;
        } else if (option == "--bytes-per-line") {
            o.bytes_per_line = has_value ? row_length(args[o.used + 1]) : 0;
            if (o.bytes_per_line == 0)
                return kit::refuse_call(option_rule, "Option --bytes-per-line needs a number from 1 to 32!\n", out,
                                        err);
            o.used += 2;
        } else if (option == "--hardware") {
            o.hardware = has_value ? find_hardware(args[o.used + 1]) : nullptr;
            if (!o.hardware)
                return kit::refuse_call(option_rule, "Option --hardware needs a machine: nes or fds!\n", out, err);
            o.used += 2;
        } else if (option == "--symbols" || option == "--write-symbols") {
            if (!has_value)
                return kit::refuse_call(option_rule, "Option " + std::string(option) + " needs a file!\n", out, err);
            if (option == "--symbols")
                o.symbols.push_back(args[o.used + 1]);
            else
                o.write_symbols = args[o.used + 1];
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
    if (o.word_labels && !o.labels)
        return kit::refuse_call(option_rule, "Option --word-labels needs --labels!\n", out, err);
    if (o.bytes_per_line != 0 && !o.syntax)
        return kit::refuse_call(option_rule, "Option --bytes-per-line needs --syntax!\n", out, err);
    if (o.hardware && !o.syntax) return kit::refuse_call(option_rule, "Option --hardware needs --syntax!\n", out, err);
    if (!o.symbols.empty() && !o.labels)
        return kit::refuse_call(option_rule, "Option --symbols needs --labels!\n", out, err);
    if (o.write_symbols && !o.labels)
        return kit::refuse_call(option_rule, "Option --write-symbols needs --labels!\n", out, err);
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
    const std::int32_t game_start = kit::scanhex(args[1]);
    const std::int32_t cdl_start = kit::scanhex(args[3]);
    const std::int32_t count = kit::scanhex(args[4]);
    const std::int32_t org = kit::scanhex(args[7]);

    // The names are read, and refused, before the out-file is touched; they
    // need the game file's head, to tell where its PRG ROM begins.
    const bool names = !options.symbols.empty() || options.write_symbols;
    // The heads read before the out-file is touched.
    const auto read_head = [](std::FILE* file, unsigned char* into, std::size_t size) {
        errno = 0;
        return std::fread(into, 1, size, file);
    };
    const auto cannot_read = [&](int cause) {
        std::fclose(game);
        std::fclose(cdl);
        kit::report(err, "Error reading file!\n", cause);
        return kit::exit_code(Exit::read_failed);
    };
    unsigned char game_head[kit::ines_header_size];
    const std::size_t head_size = read_head(game, game_head, sizeof game_head);
    if (head_size < sizeof game_head && std::ferror(game)) return cannot_read(kit::failure_cause());
    // A file that is no iNES ROM is a PRG ROM alone, or, loaded below $8000
    // or with the disk system's names, an FDS program, named by its CPU
    // addresses as it runs from RAM.
    const std::uint32_t prg_offset = symbols::prg_offset(game_head, head_size);
    // A walk from the file's start takes the header for code: where that
    // was meant, the hint costs a line.
    if (prg_offset != 0 && game_start < static_cast<std::int32_t>(prg_offset))
        std::fprintf(out, "%s is an iNES ROM: its PRG ROM starts at %X, after its header%s\n", game_path,
                     static_cast<unsigned>(prg_offset), prg_offset > kit::ines_header_size ? " and trainer" : "");
    const bool fds = prg_offset == 0 && ((options.hardware && options.hardware->name == "fds") || org < 0x8000);
    const symbols::GameFile game_file{prg_offset, fds, game_path};
    NameFiles name_files;
    // The files' texts, which the names lie in, kept for the run.
    std::deque<std::string> name_texts;
    for (const char* path : options.symbols) {
        if (kit::same_file(out_path, path)) {
            errno = EINVAL;
            return cannot_open(game, cdl);
        }
        std::FILE* file = kit::open_file(path, "rb");
        if (!file) return cannot_open(game, cdl);
        std::fprintf(out, "Loaded %s\n", path);
        std::string& text = name_texts.emplace_back();
        const int cause = kit::read_rest(file, text);
        std::fclose(file);
        if (cause != 0) return cannot_read(cause);
        symbols::Read read = symbols::read(path, text, game_file, *options.syntax);
        if (read.refusal) {
            std::fclose(game);
            std::fclose(cdl);
            std::fprintf(err, "%s\n", read.refusal->message().c_str());
            return kit::exit_code(Exit::refused_call);
        }
        std::vector<std::string> notes = std::move(read.notes);
        name_files.add(std::move(read), notes);
        put_notes(notes, out);
    }

    // Mesen2's head is checked before the out-file is touched; the CRC it
    // gives, only once the game file has gone by, at the end.
    std::uint32_t log_crc = 0;
    if (options.log == LogForm::mesen2) {
        unsigned char head[mesen2_head_size];
        const std::size_t n = read_head(cdl, head, sizeof head);
        if (n < sizeof head && std::ferror(cdl)) return cannot_read(kit::failure_cause());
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

    kit::TextWriter asm_out(asm_file, kit::TextWriter::Owner::caller);
    const Syntax& syntax = options.syntax ? *options.syntax : listing ? listing_syntax : plain_source;
    Equates equates;
    if (options.hardware) equates.give(*options.hardware);
    SourceOptions source;
    source.labels = options.labels;
    source.word_labels = options.word_labels;
    source.bytes_per_line = options.syntax ? (options.bytes_per_line ? options.bytes_per_line : 8) : 1;
    source.equates = &equates;
    std::vector<std::string> notes;
    std::optional<UserNames> user_names;
    if (names) {
        const auto from_zero = [](std::int32_t n) { return static_cast<std::uint32_t>(n < 0 ? 0 : n); };
        user_names.emplace(
            name_files.take(),
            WalkedRange{from_zero(game_start), from_zero(count), static_cast<std::uint32_t>(org), syntax.pieces},
            equates, notes);
        user_names->keep = options.write_symbols != nullptr;
    }
    // Source for an assembler keeps the vector table as words.
    const VectorTable* vectors = !options.syntax    ? nullptr
                                 : options.hardware ? &options.hardware->vectors
                                                    : &cpu_vectors();
    RomCrc rom_crc;
    const bool check_crc = options.log == LogForm::mesen2;
    WalkEnd walked = walk({.syntax = syntax,
                           .source = source,
                           .vectors = vectors,
                           .out_name = out_path,
                           .game = game,
                           .cdl = cdl,
                           .game_start = game_start,
                           .cdl_start = cdl_start,
                           .count = count,
                           .org = static_cast<std::uint32_t>(org),
                           .game_form = {.crc = check_crc ? &rom_crc : nullptr,
                                         .ahead = std::span<const unsigned char>(game_head, head_size)},
                           .cdl_form = {.log = options.log, .head_read = check_crc},
                           .names = user_names ? &*user_names : nullptr},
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
    // The names' files are written beside theirs before the out-file is
    // replaced, and replace theirs after it.
    symbols::Pending pending;
    if (options.write_symbols && !closing.failed()) {
        const std::string path = options.write_symbols;
        const std::vector<symbols::Output> outputs =
            symbols::outputs(path, symbols::form_of(path, ""), user_names->labels(equates, fds), game_file, notes);
        for (const symbols::Output& o : outputs) {
            const char* p = o.path.c_str();
            bool clash = kit::same_file(p, game_path) || kit::same_file(p, cdl_path) || kit::same_file(p, out_path) ||
                         kit::binary_file(p);
            for (const char* input : options.symbols) clash = clash || kit::same_file(p, input);
            if (clash) {
                kit::report(err, "Error opening file!\n", EINVAL);
                return kit::exit_code(Exit::open_failed);
            }
        }
        for (const symbols::Output& o : outputs) std::fprintf(out, "Writing %s\n", o.path.c_str());
        if (const int cause = pending.write(outputs); cause != 0) {
            if (pending.open_failed()) {
                kit::report(err, "Error opening file!\n", cause);
                return kit::exit_code(Exit::open_failed);
            }
            closing.record(cause);
        }
    }
    if (!closing.failed()) closing.check(asm_target.commit());
    if (!closing.failed() && options.write_symbols) closing.record(pending.commit());
    if (closing.failed()) {
        kit::report(err, "Error closing files!\n", closing.cause());
        return kit::exit_code(Exit::close_failed);
    }
    if (user_names) user_names->finish(notes);
    put_notes(notes, out);
    const std::vector<std::uint32_t>& jumps = walked.data_jumps;
    if (jumps.size() == 1) {
        std::fprintf(out, "1 jump target lies in data the log never ran, at $%04X\n", jumps[0]);
    } else if (jumps.size() > 1) {
        // Each is worth a look (code the log missed, or a jump that is
        // none), so all are told, eight a line.
        std::fprintf(out, "%zu jump targets lie in data the log never ran:\n", jumps.size());
        for (std::size_t k = 0; k < jumps.size(); ++k)
            std::fprintf(out, "%s$%04X%s", k % 8 == 0 ? "  " : " ", jumps[k],
                         k % 8 == 7 || k + 1 == jumps.size() ? "\n" : "");
    }
    std::fprintf(out, "Finished!  %X bytes read!\n", static_cast<std::uint32_t>(walked.counter));
    return kit::exit_code(Exit::finished);
}

}  // namespace seamwalk
