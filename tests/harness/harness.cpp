/*
 * Runs a program's core inside a scratch directory and compares all it leaves behind with what a
 * test row expects. check writes the row's files, runs its setup, passes the arguments to run_in,
 * and then judges the exit code, both outputs and the files. run_in captures the console in
 * temporary files, which drain reads back and closes. The current directory belongs to the whole
 * process and is switched for each run, so two runs must not overlap in threads.
 */
#include "tests/harness/harness.h"

#include "common/pathname.h"
#include "fixtures/descriptors.h"
#include "tests/harness/platform.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace kit::test {

ScratchDir::ScratchDir() { path_ = platform::make_scratch_dir(); }

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code form does not throw for a failed removal, which matters in a destructor.
    fs::remove_all(path_, ec);
}

void ScratchDir::write(const std::string& relative, const std::string& bytes) const {
    fs::path p = fs::path(path_) / platform::file_path(relative);
    fs::create_directories(p.parent_path());
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before a program reads it. Binary mode keeps line ends as given.
    std::ofstream(p, std::ios::binary) << bytes;
}

// A missing file reads as an empty string, so a caller who must tell the two apart asks exists as
// well.
std::string ScratchDir::read(const std::string& relative) const {
    std::ifstream in(fs::path(path_) / platform::file_path(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool ScratchDir::exists(const std::string& relative) const {
    std::error_code ec;
    // The status is that of the link itself, so a link whose target is gone still counts as
    // existing.
    return fs::exists(fs::symlink_status(fs::path(path_) / platform::file_path(relative), ec));
}

void write_file(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int call_quietly(const Core& core, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    // The pointers lead into args, which must stay unchanged until the core returns.
    for (const auto& a : args) argv.push_back(a.c_str());
    std::FILE* console = platform::temporary_file();
    const int code = core(argv, console, console);
    std::fclose(console);
    return code;
}

namespace {

// Takes over the stream and closes it. The flush and rewind come first because the stream was just
// written and is now read from its start.
std::string drain(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) s.append(chunk, n);
    std::fclose(f);
    return s;
}

// Shows control bytes, so that a missing CR or NUL is visible in a failure.
std::string visible(const std::string& s) {
    std::ostringstream os;
    // Unsigned, so that a byte such as FF gives the digits FF and not a negative index.
    for (unsigned char c : s) {
        // The real line feed after the visible one keeps the text in lines, which gtest can then
        // diff.
        if (c == '\n')
            os << "\\n\n";
        else if (c == '\r')
            os << "\\r";
        else if (c == '\t')
            os << "\\t";
        else if (c < 0x20 || c >= 0x7F)
            os << "\\x"
               << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
        else
            os << c;
    }
    return os.str();
}

// Where two long texts part, with a few lines of each from there: gtest's
// own line diff of megabytes would take minutes.
std::string first_difference(const std::string& actual, const std::string& expected) {
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    std::size_t line = std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 1;
    // Steps back to the start of the line that differs. For ab, LF, cd against ab, LF, cX the
    // texts part at 4, the line feed is found at 2, and the excerpt starts at 3. At 0 there is
    // nothing before to search.
    std::size_t from = expected.rfind('\n', at == 0 ? 0 : at - 1);
    from = from == std::string::npos || at == 0 ? 0 : from + 1;
    return "they part at byte " + std::to_string(at) + ", line " + std::to_string(line) + "\nexpected:\n" +
           visible(expected.substr(from, 200)) + "\nactual:\n" + visible(actual.substr(from, 200));
}

// Compares bytes; `what` names them in a failure.
void expect_bytes(const std::string& actual, const std::string& expected, const std::string& what) {
    // From 64 KiB on, only the first difference is shown.
    constexpr std::size_t diffable = 1 << 16;
    if (actual.size() < diffable && expected.size() < diffable)
        EXPECT_EQ(visible(actual), visible(expected)) << what;
    else
        EXPECT_TRUE(actual == expected) << what << ": " << first_difference(actual, expected);
}

}  // namespace

// The old directory is stored before the change, so the destructor can go back to it.
WorkingDirectory::WorkingDirectory(const fs::path& path) : home_(fs::current_path()) { fs::current_path(path); }

WorkingDirectory::~WorkingDirectory() {
    std::error_code ec;
    fs::current_path(home_, ec);
}

Outcome run_in(const ScratchDir& dir, const Core& core, const std::vector<std::string>& args, std::FILE* console) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::FILE* out = console ? console : platform::temporary_file();
    std::FILE* err = platform::temporary_file();
    // Checked before the run, as the core would otherwise be handed a null stream.
    if (!out || !err) throw std::runtime_error("no file to capture the console in");
    Outcome o;
    {
        WorkingDirectory inside(dir.path());
        // Counted after the capture files are opened, so that they are not taken for a leak of the
        // run.
        const int before = fixture::open_descriptors();
        o.exit_code = core(std::span<const char* const>(argv.data(), argv.size()), out, err);
        EXPECT_EQ(fixture::open_descriptors(), before) << "the run left a descriptor open";
    }
    // A console passed in stays the caller's: it is neither read nor closed here, and the
    // outcome's out is empty.
    if (!console) o.out = drain(out);
    o.err = drain(err);
    return o;
}

// Returns an empty string when standard error is exactly the reports in order, else what is wrong.
// The position moves only past text that has matched, so it never exceeds the size of err, where
// compare would throw.
std::string reports_mismatch(const std::string& err, const std::vector<Report>& reports) {
    std::size_t at = 0;
    for (const auto& r : reports) {
        // A report without a cause is its message alone, ending its line.
        const std::string message = r.errnum == 0 && !r.message.ends_with('\n') ? r.message + "\n" : r.message;
        if (r.plain || r.errnum == 0) {
            if (err.compare(at, message.size(), message) != 0)
                return "expected the line \"" + visible(message) + "\" at byte " + std::to_string(at);
            at += message.size();
            continue;
        }
        // A report with a cause reads as message, colon, space, reason and line feed. The second
        // comparison runs only once the message has matched, which keeps its position in range.
        if (err.compare(at, message.size(), message) != 0 || err.compare(at + message.size(), 2, ": ") != 0)
            return "expected the report \"" + visible(message) + "\" at byte " + std::to_string(at);
        std::size_t text = at + message.size() + 2;
        std::size_t nl = err.find('\n', text);
        if (nl == std::string::npos) return "report \"" + visible(message) + "\" has no closing line feed";
        // Report::any accepts whatever reason the system gives.
        if (r.errnum != Report::any && err.compare(text, nl - text, std::strerror(r.errnum)) != 0)
            return "report \"" + visible(message) + "\" should give the reason \"" + std::strerror(r.errnum) + "\"";
        at = nl + 1;
    }
    if (at != err.size()) return "unexpected text on standard error from byte " + std::to_string(at);
    return {};
}

void check(const Core& core, const Case& c) {
    if (!platform::posix_files && platform::needs_posix_files(c.args))
        GTEST_SKIP() << "the row names a file that only POSIX systems have";
    ScratchDir dir;
    for (const auto& f : c.files) dir.write(f.path, f.bytes);
    if (c.setup) {
        // Lives only for the setup, so the old directory is back before run_in switches again.
        WorkingDirectory inside(dir.path());
        try {
            c.setup();
        } catch (const fs::filesystem_error& e) {
            // On a POSIX system the error is a real failure and goes on up; elsewhere the row is
            // skipped.
            if (platform::posix_files) throw;
            GTEST_SKIP() << "the setup needs a POSIX system: " << e.what();
        }
    }
    Outcome o = run_in(dir, core, c.args);
    EXPECT_EQ(o.exit_code, c.exit_code);
    expect_bytes(o.out, c.out, "standard output");
    std::string why = reports_mismatch(o.err, c.reports);
    EXPECT_TRUE(why.empty()) << why << "\nstandard error was:\n" << visible(o.err);
    for (const auto& f : c.expect) {
        // Asked separately because read gives the same empty string for a missing file and an
        // empty one.
        EXPECT_TRUE(dir.exists(f.path)) << f.path << " is missing";
        expect_bytes(dir.read(f.path), f.bytes, "file " + f.path);
    }
    for (const auto& p : c.absent) EXPECT_FALSE(dir.exists(p)) << p << " should not exist";
    // An output is written through a temporary file beside it, named with a
    // dot first; no run, failed or not, leaves one behind.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir.path(), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Links are not entered, so the search stays within the scratch directory.
        if (it->is_symlink(ec)) it.disable_recursion_pending();
        // Made relative and normal, so it can be compared with the paths in the row.
        const fs::path relative = it->path().lexically_relative(fs::path(dir.path())).lexically_normal();
        const bool expected = std::any_of(c.expect.begin(), c.expect.end(), [&](const File& f) {
            return platform::file_path(f.path).lexically_normal() == relative;
        });
        // A name starting with a dot is allowed only if the row itself expects that file.
        EXPECT_TRUE(!name_of(relative.filename()).starts_with(".") || expected) << "left behind: " << name_of(relative);
    }
}

// gtest names may hold only letters, digits and underscores. Quotes are dropped and other
// characters become underscores, so a "b" c.d turns into a_b_c_d; a text with nothing left gets
// its index, as in row5.
std::string test_name(std::string_view text, std::size_t index) {
    std::string name;
    for (char ch : text) {
        if (ch == '"') continue;
        name.push_back((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ? ch : '_');
    }
    return name.empty() ? "row" + std::to_string(index) : name;
}

}  // namespace kit::test
