#pragma once

// Whole-program tests as rows: each case names its arguments, the files it
// starts with, and everything the run must leave behind.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/bytes.h"

namespace kit::test {

// A program core: arguments after the program's name, then its console.
using Core = std::function<int(std::span<const char* const>, std::FILE* out, std::FILE* err)>;

struct File {
    std::string path;  // relative to the run's directory
    std::string bytes;
};

// One report on standard error: the message, ": ", the system's text, "\n".
// The text is compared only where a row names the error it must be; 0 (no
// call failed) is the message alone.
struct Report {
    static constexpr int any = -1;
    Report(const char* message) : message(message) {}
    Report(std::string message) : message(std::move(message)) {}
    Report(std::string message, int errnum) : message(std::move(message)), errnum(errnum) {}
    // A line of its own, without a system's text: "Too few arguments!\n".
    static Report line(std::string text) {
        Report r(std::move(text));
        r.plain = true;
        return r;
    }
    std::string message;
    int errnum = any;
    bool plain = false;
};

// Rows name their fields; every field left out is empty.
struct Case {
    std::string name;
    std::vector<std::string> args = {};
    std::vector<File> files = {};  // written before the run
    int exit_code = 0;
    std::string out = {};                  // standard output, byte for byte
    std::vector<Report> reports = {};      // standard error, in order
    std::vector<File> expect = {};         // files after the run, byte for byte
    std::vector<std::string> absent = {};  // paths that must not exist after the run
    std::function<void()> setup = {};      // runs in the run's directory: links, directories
};

struct Outcome {
    int exit_code = 0;
    std::string out;
    std::string err;
};

using fixture::bytes;
using fixture::crlf;

// A fresh directory that is removed again with the object.
class ScratchDir {
public:
    ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    ~ScratchDir();
    const std::string& path() const { return path_; }
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    std::string path_;
};

// Makes `path` the working directory for the guard's lifetime, and goes back
// to the one before also when a test throws.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::filesystem::path& path);
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;
    ~WorkingDirectory();

private:
    std::filesystem::path home_;
};

// Runs `core` with `args` inside `dir` (the working directory for the run,
// restored afterwards) and captures both console streams, or only standard
// error when the caller gives a `console` of its own for standard output.
// Fails the test when the run leaves a descriptor open.
Outcome run_in(const ScratchDir& dir, const Core& core, const std::vector<std::string>& args,
               std::FILE* console = nullptr);

// Files in the working directory, as a row's setup makes and reads them.
void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);

// Runs `core` in the working directory with its console thrown away, for a
// setup's own runs; gives the exit code.
int call_quietly(const Core& core, const std::vector<std::string>& args);

// Empty when `err` is exactly the reports, in order; else what differs.
std::string reports_mismatch(const std::string& err, const std::vector<Report>& reports);

// Runs one case in a scratch directory and checks every expectation.
void check(const Core& core, const Case& c);

// A test name that gtest takes and `ctest -R` can select: letters, digits
// and underscores kept, quotes dropped, every other byte an underscore.
std::string test_name(std::string_view text, std::size_t index);

// Names a parameterised test after its row: the row's `name`, or else the
// row as its PrintTo shows it.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        if constexpr (requires { std::string_view(info.param.name); })
            return test_name(info.param.name, info.index);
        else
            return test_name(::testing::PrintToString(info.param), info.index);
    }
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace kit::test

// One parameterised test per row of `rows`, each its own CTest entry.
#define KIT_CASES(Suite, core, rows)                                     \
    class Suite : public ::testing::TestWithParam<::kit::test::Case> {}; \
    TEST_P(Suite, Row) { ::kit::test::check(core, GetParam()); }         \
    INSTANTIATE_TEST_SUITE_P(Rows, Suite, ::testing::ValuesIn(rows), ::kit::test::RowName{})
