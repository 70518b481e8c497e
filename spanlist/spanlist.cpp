#include "spanlist/spanlist.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "common/binaryfile.h"
#include "common/commandline.h"
#include "common/cspace.h"
#include "common/failure.h"
#include "common/openfile.h"
#include "common/ownedfile.h"
#include "common/readline.h"
#include "common/replacefile.h"
#include "common/report.h"
#include "common/samefile.h"
#include "common/textwriter.h"

namespace spanlist {

namespace {

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,
    empty_list = 3,  // fewer than two lines, or no entry after them
    read_failed = 4,
    close_failed = 5,
};

// One entry of the list: its line, and where its label and address stand in it.
// Offsets rather than views, so that swapping two entries keeps them valid.
struct Item {
    std::string text;
    std::size_t label_at = 0, label_size = 0;
    std::size_t address_at = 0, address_size = 0;

    std::string_view label() const { return std::string_view(text).substr(label_at, label_size); }
    std::string_view address() const { return std::string_view(text).substr(address_at, address_size); }
};

// Splits a line as "%s %s" scans it; false when the line holds no word.
bool split(Item& e) {
    std::string_view s = e.text;
    std::size_t i = 0;
    while (i < s.size() && kit::is_c_space(s[i])) ++i;
    if (i == s.size()) return false;
    std::size_t j = i;
    while (j < s.size() && !kit::is_c_space(s[j])) ++j;
    e.label_at = i;
    e.label_size = j - i;
    while (j < s.size() && kit::is_c_space(s[j])) ++j;
    std::size_t k = j;
    while (k < s.size() && !kit::is_c_space(s[k])) ++k;
    // A lone word is the label, and the line's whole text stands as the address.
    e.address_at = k == j ? 0 : j;
    e.address_size = k == j ? s.size() : k - j;
    return true;
}

// Reads the next entry. A labelled line without a word is no entry at all.
kit::LineRead next(const Variant& v, std::FILE* list, Item& e) {
    for (;;) {
        kit::LineRead r = kit::read_line(list, e.text);
        if (r != kit::LineRead::line) return r;
        switch (v.entry) {
        case Entry::address:
            e.address_at = 0;
            e.address_size = e.text.size();
            return r;
        case Entry::label_and_address:
            if (split(e)) return r;
            break;
        }
    }
}

void write_line(const Variant& v, kit::TextWriter& script, std::string_view head, std::string_view tail,
                const Item& from, const Item& to) {
    bool first = true;
    for (Field f : v.fields) {
        if (!first) script.put(' ');
        first = false;
        switch (f) {
        case Field::head: script.write(head); break;
        case Field::start: script.write(from.address()); break;
        case Field::end: script.write(to.address()); break;
        case Field::label: script.write(from.label()); break;
        case Field::tail: script.write(tail); break;
        }
    }
    script.put('\n');
}

enum class Outcome { done, no_head_or_tail, no_entries, read_error };

// `reading` takes the cause of a read error at the read that failed.
Outcome make_script(const Variant& v, std::FILE* list, kit::TextWriter& script, std::int32_t& lines,
                    kit::FirstFailure& reading) {
    auto read = [&](kit::LineRead r) {
        reading.check(r != kit::LineRead::error);
        return r;
    };
    std::string head, tail;
    kit::LineRead h = read(kit::read_line(list, head));
    if (h == kit::LineRead::error) return Outcome::read_error;
    kit::LineRead t = read(kit::read_line(list, tail));
    if (t == kit::LineRead::error) return Outcome::read_error;
    if (h == kit::LineRead::end || t == kit::LineRead::end) return Outcome::no_head_or_tail;

    Item previous, current;
    switch (read(next(v, list, previous))) {
    case kit::LineRead::line: break;
    case kit::LineRead::end: return Outcome::no_entries;
    case kit::LineRead::error: return Outcome::read_error;
    }
    kit::LineRead r;
    while ((r = read(next(v, list, current))) == kit::LineRead::line) {
        write_line(v, script, head, tail, previous, current);
        std::swap(previous, current);
        // A signed 32-bit counter, as the closing message has it; it wraps
        // past 2^31 - 1 lines instead of overflowing.
        lines = static_cast<std::int32_t>(static_cast<std::uint32_t>(lines) + 1u);
    }
    return r == kit::LineRead::error ? Outcome::read_error : Outcome::done;
}

}  // namespace

int run(const Variant& v, std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    const kit::ArgumentRule rule{.usage = v.usage, .fewest = 2, .most = 2, .too_many = "Too many parameters!\n"};
    if (auto refused = kit::check_count(rule, args.size(), out, err)) return *refused;

    kit::OwnedFile list(kit::open_file(args[0], "rb"));
    int open_cause = list ? 0 : errno;
    std::FILE* file = nullptr;
    // Written whole or not at all: a run that ends otherwise than with
    // success, even on an empty list, leaves the script as it was.
    kit::ReplaceFile target;
    // Without a list the script is left alone: the two names may just be
    // swapped, and the second one the user's own list.
    if (list) {
        // Replacing the list would lose it before it is read; a
        // binary file is some other input, named where the script should be.
        if (kit::same_file(args[0], args[1]) || kit::binary_file(args[1])) {
            open_cause = EINVAL;
        } else {
            file = target.open(args[1]);
            if (!file) open_cause = errno;
        }
    }
    if (!list || !file) {
        kit::report(err, "Error opening files!\n", open_cause);
        return kit::exit_code(Exit::open_failed);
    }

    kit::TextWriter script(file, kit::TextWriter::Owner::caller);
    std::int32_t lines = 0;
    kit::FirstFailure reading;
    Outcome outcome = make_script(v, list.get(), script, lines, reading);

    // Both closes are made, the list's first, even when one of them fails;
    // the first failure is the one reported.
    kit::FirstFailure closing;
    closing.check(list.close());
    closing.check(script.release());

    switch (outcome) {
    case Outcome::read_error:
        kit::report(err, "Error reading file!\n", reading.cause());
        return kit::exit_code(Exit::read_failed);
    case Outcome::no_head_or_tail:
        kit::report(err, "Unexpected end of file found!\n", kit::no_cause);
        return kit::exit_code(Exit::empty_list);
    case Outcome::no_entries: std::fputs("Ain't nothing to read.\n", out); return kit::exit_code(Exit::empty_list);
    case Outcome::done: break;
    }
    if (!closing.failed()) closing.check(target.commit());
    if (closing.failed()) {
        kit::report(err, "Error closing files!\n", closing.cause());
        return kit::exit_code(Exit::close_failed);
    }
    std::fprintf(out, "Finished!  %i lines written! ^_^\n\n", lines);
    return kit::exit_code(Exit::finished);
}

}  // namespace spanlist
