#pragma once

// Whole-program tests as rows: each case names its arguments, the files it
// starts with, and everything the run must leave behind.

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kit::test {

// A program core: arguments after the program's name, then its console.
using Core = std::function<int(std::span<const char* const>, std::FILE* out, std::FILE* err)>;

struct File {
    std::string path;   // relative to the run's directory
    std::string bytes;
};

struct Case {
    std::string name;
    std::vector<std::string> args;
    std::vector<File> files;            // written before the run
    int exit_code = 0;
    std::string out;                    // standard output, byte for byte
    std::vector<std::string> reports;   // standard error: each is message, ": ", system text, "\n"
    std::vector<File> expect = {};      // files after the run, byte for byte
    std::vector<std::string> absent = {};  // paths that must not exist after the run
    std::function<void()> setup = {};   // runs in the run's directory: links, directories
};

struct Outcome {
    int exit_code = 0;
    std::string out;
    std::string err;
};

// A text file's bytes: every "\n" of `text` as "\r\n".
std::string crlf(const std::string& text);

// Bytes from a list of values, for binary fixtures.
std::string bytes(std::initializer_list<int> values);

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

// Runs `core` with `args` inside `dir` (the working directory for the run,
// restored afterwards) and captures both console streams.
Outcome run_in(const ScratchDir& dir, const Core& core, const std::vector<std::string>& args);

// Empty when `err` is exactly the reports, in order; else what differs.
std::string reports_mismatch(const std::string& err, const std::vector<std::string>& reports);

// Runs one case in a scratch directory and checks every expectation.
void check(const Core& core, const Case& c);

// Names a parameterised test after its row.
struct CaseName {
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const;
};

inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace kit::test

// One parameterised test per row of `rows`, each its own CTest entry.
#define KIT_CASES(Suite, core, rows)                                     \
    class Suite : public ::testing::TestWithParam<::kit::test::Case> {}; \
    TEST_P(Suite, Row) { ::kit::test::check(core, GetParam()); }         \
    INSTANTIATE_TEST_SUITE_P(Rows, Suite, ::testing::ValuesIn(rows), ::kit::test::CaseName{})
