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
#include "common/ownedfile.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/scanhex.h"
#include "common/textwriter.h"
#include "seamwalk/emulog.h"
#include "seamwalk/hardware.h"
#include "seamwalk/hints.h"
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
    // Also given when a path is refused without any failed open: an output that is one of the
    // inputs or a binary file ends here, with EINVAL as its cause.
    open_failed = 2,
    close_failed = 3,
    read_failed = 4,
    // Two cases share this code: a cdl-file without the Mesen2 head, found before the walk, and a
    // CRC that matches neither of the game file's sums, found after it.
    other_log = 5,
};

// The positional command line, as it has always been; with the options
// below it for --help and for a call whose options are refused, while a
// call without options still gets it alone.
constexpr std::string_view options_usage =
    "seamwalk <game-file> <game-startaddr> <cdl-file> <cdl-startaddr> <# bytes> <out-file> <print-addr> <org>\n"
    "seamwalk [--log kit|fceux|mesen|mesen2] [--syntax ca65|acme|xa|dasm] [--labels] [--word-labels]\n"
    "         [--follow] [--hints FILE] [--bytes-per-line N] [--hardware nes|fds] [--symbols FILE]...\n"
    "         [--write-symbols FILE] <game-file> ... <org>\n"
    "  --log FORM            the cdl-file as FORM writes it: kit (bit 0 an instruction, bit 7 a word; the\n"
    "                        default), or the log of the emulator FCEUX, Mesen or Mesen2, whose marks of\n"
    "                        jump targets and subroutine entries give labels with --labels\n"
    "  --syntax NAME         source for the assembler NAME (ca65, acme, xa or dasm), which assembles it\n"
    "                        back to the bytes walked\n"
    "  --labels              with --syntax: a label at every branch, jump and read target in the walked\n"
    "                        range, and the vectors' targets named nmi, reset and irq\n"
    "  --word-labels         with --labels: data words, and jump tables read by the code, that lead\n"
    "                        into the range refer to labels too\n"
    "  --follow              with --labels: code the log never ran, walked from the vectors, the jump\n"
    "                        tables and the jumps into data, as code (\"; not run in the log\")\n"
    "  --hints FILE          with --labels: what no rule can see, a line each: code ADDR, data FIRST-LAST,\n"
    "                        words FIRST-LAST, rts-table LO HI N, table LO HI N, pointer ADDR\n"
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

// The usage is the first line of options_usage, its line break included, so the short and the long
// text cannot drift apart.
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
    bool follow = false;
    const char* hints = nullptr;
    std::uint32_t bytes_per_line = 0;  // 0: not given
    const Hardware* hardware = nullptr;
    // Paths in the order given, pointing into the argument array, which must outlive the Options.
    // The order matters, since a later file's names win.
    std::vector<const char*> symbols;
    const char* write_symbols = nullptr;
    std::size_t used = 0;  // arguments taken by the options
};

// A decimal count from 1 to 32, or 0.
std::uint32_t row_length(std::string_view text) {
    // Two digits at most keep n at 99 or below, so the sum cannot overflow. "32" goes 3, then 3 *
    // 10 + 2 = 32 and is taken; "33" and "0" both give 0, which the caller refuses; "08" gives 8.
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
        } else if (option == "--follow") {
            o.follow = true;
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
        } else if (option == "--hints") {
            if (!has_value) return kit::refuse_call(option_rule, "Option --hints needs a file!\n", out, err);
            o.hints = args[o.used + 1];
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
    if (o.follow && !o.labels) return kit::refuse_call(option_rule, "Option --follow needs --labels!\n", out, err);
    if (o.hints && !o.labels) return kit::refuse_call(option_rule, "Option --hints needs --labels!\n", out, err);
    if (o.bytes_per_line != 0 && !o.syntax)
        return kit::refuse_call(option_rule, "Option --bytes-per-line needs --syntax!\n", out, err);
    if (o.hardware && !o.syntax) return kit::refuse_call(option_rule, "Option --hardware needs --syntax!\n", out, err);
    if (!o.symbols.empty() && !o.labels)
        return kit::refuse_call(option_rule, "Option --symbols needs --labels!\n", out, err);
    if (o.write_symbols && !o.labels)
        return kit::refuse_call(option_rule, "Option --write-symbols needs --labels!\n", out, err);
    return std::nullopt;
}

// One run, as steps: each gives 0 to go on, or the exit code the run ends
// with, its report made. The open inputs are held for the whole run and
// closed on any path out; the end closes them in turn and tests each.
class Run {
public:
    Run(const Options& options, std::span<const char* const> args, std::FILE* out, std::FILE* err)
        : options_(options),
          out_(out),
          err_(err),
          game_path_(args[0]),
          cdl_path_(args[2]),
          out_path_(args[5]),
          listing_(args[6][0] == 'y'),
          game_start_(kit::scanhex(args[1])),
          cdl_start_(kit::scanhex(args[3])),
          count_(kit::scanhex(args[4])),
          org_(kit::scanhex(args[7])) {}

    int run() {
        if (listing_ && options_.syntax)
            return kit::refuse_call(option_rule, "A listing (print-addr y) takes neither --syntax nor --labels!\n",
                                    out_, err_);
        if (int failed = open_inputs()) return failed;
        if (int failed = read_game_head()) return failed;
        if (int failed = read_names()) return failed;
        if (int failed = read_hints_file()) return failed;
        if (int failed = check_log_head()) return failed;
        if (int failed = open_out_file()) return failed;
        walk_range();
        if (int failed = close_inputs()) return failed;
        if (int failed = write_symbols()) return failed;
        if (int failed = commit()) return failed;
        finish();
        return kit::exit_code(Exit::finished);
    }

private:
    int cannot_open(int cause) {
        kit::report(err_, "Error opening file!\n", cause);
        return kit::exit_code(Exit::open_failed);
    }
    int cannot_read(int cause) {
        kit::report(err_, "Error reading file!\n", cause);
        return kit::exit_code(Exit::read_failed);
    }
    // A head read before the out-file is touched.
    static std::size_t read_head(std::FILE* file, unsigned char* into, std::size_t size) {
        errno = 0;
        return std::fread(into, 1, size, file);
    }

    int open_inputs() {
        game_ = kit::OwnedFile(kit::open_file(game_path_, "rb"));
        if (!game_) return cannot_open(errno);
        std::fprintf(out_, "Loaded %s\n", game_path_);
        cdl_ = kit::OwnedFile(kit::open_file(cdl_path_, "rb"));
        if (!cdl_) return cannot_open(errno);
        std::fprintf(out_, "Loaded %s\n", cdl_path_);
        // The out-file is replaced, so it must not be one of the inputs,
        // nor a binary file (an input of another run, named in the wrong
        // place).
        if (kit::same_file(out_path_, game_path_) || kit::same_file(out_path_, cdl_path_) ||
            kit::binary_file(out_path_))
            return cannot_open(EINVAL);
        return 0;
    }

    // The game file's head tells the names where its PRG ROM begins.
    int read_game_head() {
        head_size_ = read_head(game_.get(), game_head_, sizeof game_head_);
        if (head_size_ < sizeof game_head_ && std::ferror(game_.get())) return cannot_read(kit::failure_cause());
        const std::uint32_t prg_offset = symbols::prg_offset(game_head_, head_size_);
        // A walk from the file's start takes the header for code: where
        // that was meant, the hint costs a line.
        if (prg_offset != 0 && game_start_ < static_cast<std::int32_t>(prg_offset))
            std::fprintf(out_, "%s is an iNES ROM: its PRG ROM starts at %X, after its header%s\n", game_path_,
                         static_cast<unsigned>(prg_offset), prg_offset > kit::ines_header_size ? " and trainer" : "");
        // A file that is no iNES ROM is a PRG ROM alone, or, loaded below
        // $8000 or with the disk system's names, an FDS program, named by
        // its CPU addresses as it runs from RAM.
        const bool fds = prg_offset == 0 && ((options_.hardware && options_.hardware->name == "fds") || org_ < 0x8000);
        game_file_ = {prg_offset, fds, game_path_};
        return 0;
    }

    // The names are read, and refused, before the out-file is touched.
    int read_names() {
        for (const char* path : options_.symbols) {
            if (kit::same_file(out_path_, path)) return cannot_open(EINVAL);
            kit::OwnedFile file(kit::open_file(path, "rb"));
            if (!file) return cannot_open(errno);
            std::fprintf(out_, "Loaded %s\n", path);
            std::string& text = name_texts_.emplace_back();
            const int cause = kit::read_rest(file.get(), text);
            file.close();
            if (cause != 0) return cannot_read(cause);
            symbols::Read read = symbols::read(path, text, game_file_, *options_.syntax);
            if (read.refusal) {
                std::fprintf(err_, "%s\n", read.refusal->message().c_str());
                return kit::exit_code(Exit::refused_call);
            }
            std::vector<std::string> notes = std::move(read.notes);
            name_files_.add(std::move(read), notes);
            put_notes(notes, out_);
        }
        return 0;
    }

    // The hints too are read, and refused, before the out-file is touched.
    int read_hints_file() {
        if (!options_.hints) return 0;
        const char* path = options_.hints;
        if (kit::same_file(out_path_, path)) return cannot_open(EINVAL);
        kit::OwnedFile file(kit::open_file(path, "rb"));
        if (!file) return cannot_open(errno);
        std::fprintf(out_, "Loaded %s\n", path);
        std::string text;
        const int cause = kit::read_rest(file.get(), text);
        file.close();
        if (cause != 0) return cannot_read(cause);
        // The walk's addresses, as its origin counts them.
        const auto first = static_cast<std::uint32_t>(org_);
        const std::uint32_t last = count_ > 0 ? first + static_cast<std::uint32_t>(count_ - 1) : first - 1;
        HintsRead read = read_hints(path, text, first, count_ > 0 ? last : 0);
        if (!read.refusal && count_ <= 0 && !read.hints.empty())
            read.refusal = symbols::Refusal{path, 0, "the walk takes no byte for the hints to name"};
        if (read.refusal) {
            std::fprintf(err_, "%s\n", read.refusal->message().c_str());
            return kit::exit_code(Exit::refused_call);
        }
        hints_ = std::move(read.hints);
        return 0;
    }

    // Mesen2's head is checked before the out-file is touched; the CRC it
    // gives, only once the game file has gone by, at the end.
    int check_log_head() {
        if (options_.log != LogForm::mesen2) return 0;
        unsigned char head[mesen2_head_size];
        const std::size_t n = read_head(cdl_.get(), head, sizeof head);
        if (n < sizeof head && std::ferror(cdl_.get())) return cannot_read(kit::failure_cause());
        if (n < sizeof head || !mesen2_crc(head, log_crc_)) {
            kit::report(err_, "The cdl-file is no Mesen2 log: it does not begin with \"CDLv2\"!\n", EINVAL);
            return kit::exit_code(Exit::other_log);
        }
        return 0;
    }

    // Written whole or not at all: a failed run leaves the file as it was.
    int open_out_file() {
        std::FILE* file = asm_target_.open(out_path_);
        if (!file) return cannot_open(errno);
        std::fprintf(out_, "Writing %s\n", out_path_);
        std::fputs("Working...\n", out_);
        asm_out_.emplace(file, kit::TextWriter::Owner::caller);
        return 0;
    }

    void walk_range() {
        const Syntax& syntax = options_.syntax ? *options_.syntax : listing_ ? listing_syntax : plain_source;
        if (options_.hardware) equates_.give(*options_.hardware);
        SourceOptions source;
        source.labels = options_.labels;
        source.word_labels = options_.word_labels;
        source.bytes_per_line = options_.syntax ? (options_.bytes_per_line ? options_.bytes_per_line : 8) : 1;
        source.equates = &equates_;
        if (!options_.symbols.empty() || options_.write_symbols) {
            const auto from_zero = [](std::int32_t n) { return static_cast<std::uint32_t>(n < 0 ? 0 : n); };
            user_names_.emplace(
                name_files_.take(),
                WalkedRange{from_zero(game_start_), from_zero(count_), static_cast<std::uint32_t>(org_), syntax.pieces},
                equates_, notes_);
            user_names_->keep = options_.write_symbols != nullptr;
        }
        // Source for an assembler keeps the vector table as words.
        const VectorTable* vectors = !options_.syntax    ? nullptr
                                     : options_.hardware ? &options_.hardware->vectors
                                                         : &cpu_vectors();
        walked_ = walk({.syntax = syntax,
                        .source = source,
                        .vectors = vectors,
                        .out_name = out_path_,
                        .game = game_.get(),
                        .cdl = cdl_.get(),
                        .game_start = game_start_,
                        .cdl_start = cdl_start_,
                        .count = count_,
                        .org = static_cast<std::uint32_t>(org_),
                        .game_form = {.crc = check_crc() ? &rom_crc_ : nullptr,
                                      .ahead = std::span<const unsigned char>(game_head_, head_size_)},
                        .cdl_form = {.log = options_.log, .head_read = check_crc()},
                        .names = user_names_ ? &*user_names_ : nullptr,
                        .follow = options_.follow,
                        .hints = options_.hints ? &hints_ : nullptr},
                       *asm_out_, out_);
        if (check_crc() && walked_.read_error == 0) walked_.read_error = read_on(game_.get(), rom_crc_);
    }

    bool check_crc() const { return options_.log == LogForm::mesen2; }

    // The inputs and the out-file's writer are closed in turn, each tested;
    // the first failure is kept for the end.
    int close_inputs() {
        closing_.check(game_.close());
        closing_.check(asm_out_->release());
        closing_.check(cdl_.close());
        if (walked_.read_error != 0) return cannot_read(walked_.read_error);
        if (check_crc() && rom_crc_.ines() && log_crc_ != rom_crc_.prg() && log_crc_ != rom_crc_.prg_chr()) {
            kit::reportf(err_, EINVAL,
                         "The cdl-file is the log of another ROM: CRC32 %08X, the game file's PRG ROM %08X, PRG and "
                         "CHR ROM %08X!\n",
                         static_cast<unsigned>(log_crc_), static_cast<unsigned>(rom_crc_.prg()),
                         static_cast<unsigned>(rom_crc_.prg_chr()));
            return kit::exit_code(Exit::other_log);
        }
        return 0;
    }

    // The names' files are written beside theirs before the out-file is
    // replaced, and replace theirs after it.
    int write_symbols() {
        if (!options_.write_symbols || closing_.failed()) return 0;
        const std::string path = options_.write_symbols;
        const std::vector<symbols::Output> outputs = symbols::outputs(
            path, symbols::form_of(path, ""), user_names_->labels(equates_, game_file_.fds), game_file_, notes_);
        for (const symbols::Output& o : outputs) {
            const char* p = o.path.c_str();
            bool clash = kit::same_file(p, game_path_) || kit::same_file(p, cdl_path_) ||
                         kit::same_file(p, out_path_) || kit::binary_file(p);
            for (const char* input : options_.symbols) clash = clash || kit::same_file(p, input);
            if (clash) return cannot_open(EINVAL);
        }
        for (const symbols::Output& o : outputs) std::fprintf(out_, "Writing %s\n", o.path.c_str());
        if (const int cause = pending_.write(outputs); cause != 0) {
            if (pending_.open_failed()) return cannot_open(cause);
            closing_.record(cause);
        }
        return 0;
    }

    int commit() {
        if (!closing_.failed()) closing_.check(asm_target_.commit());
        if (!closing_.failed() && options_.write_symbols) closing_.record(pending_.commit());
        if (closing_.failed()) {
            kit::report(err_, "Error closing files!\n", closing_.cause());
            return kit::exit_code(Exit::close_failed);
        }
        return 0;
    }

    void finish() {
        if (user_names_) user_names_->finish(notes_);
        put_notes(notes_, out_);
        if (!walked_.tables.empty()) {
            std::fprintf(out_,
                         "%zu table%s read by the code, each from its first entry to a label, code, or an entry "
                         "that leads outside the range or into an item:\n",
                         walked_.tables.size(), walked_.tables.size() == 1 ? "" : "s");
            for (const auto& [address, table] : walked_.tables)
                std::fprintf(out_, "  $%04X: %s\n", address, table_text(table).c_str());
        }
        const std::vector<std::uint32_t>& jumps = walked_.data_jumps;
        if (jumps.size() == 1) {
            std::fprintf(out_, "1 jump target lies in data the log never ran, at $%04X\n", jumps[0]);
        } else if (jumps.size() > 1) {
            // Each is worth a look (code the log missed, or a jump that is
            // none), so all are told, eight a line.
            std::fprintf(out_, "%zu jump targets lie in data the log never ran:\n", jumps.size());
            for (std::size_t k = 0; k < jumps.size(); ++k)
                std::fprintf(out_, "%s$%04X%s", k % 8 == 0 ? "  " : " ", jumps[k],
                             k % 8 == 7 || k + 1 == jumps.size() ? "\n" : "");
        }
        std::fprintf(out_, "Finished!  %X bytes read!\n", static_cast<std::uint32_t>(walked_.counter));
    }

    const Options& options_;
    std::FILE* out_;
    std::FILE* err_;
    const char* game_path_;
    const char* cdl_path_;
    const char* out_path_;
    bool listing_;
    std::int32_t game_start_, cdl_start_, count_, org_;

    kit::OwnedFile game_, cdl_;
    unsigned char game_head_[kit::ines_header_size] = {};
    std::size_t head_size_ = 0;
    symbols::GameFile game_file_{};
    NameFiles name_files_;
    // The names files' texts, which the names lie in, kept for the run.
    std::deque<std::string> name_texts_;
    std::uint32_t log_crc_ = 0;
    kit::ReplaceFile asm_target_;
    std::optional<kit::TextWriter> asm_out_;
    Equates equates_;
    std::vector<std::string> notes_;
    std::optional<UserNames> user_names_;
    Hints hints_;
    RomCrc rom_crc_;
    WalkEnd walked_{};
    kit::FirstFailure closing_;
    symbols::Pending pending_;
};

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
    return Run(options, args, out, err).run();
}

}  // namespace seamwalk
