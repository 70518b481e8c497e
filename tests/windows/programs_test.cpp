// The Windows programs as cmd starts them: from a command line, which the
// C runtime splits into arguments and whose wildcards it expands, as a POSIX
// shell would have done before.

#include <windows.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/harness/harness.h"
#include "tests/harness/platform.h"

namespace fs = std::filesystem;

namespace {

using kit::test::platform::console;
using kit::test::platform::error_text;

struct Ran {
    int exit_code = 0;
    std::string out;
    std::string err;
};

HANDLE inheritable(const fs::path& path) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts `exe` with `command_line` exactly as typed, in `dir`; the console
// streams go to files of `logs`.
Ran start(const std::string& exe, std::string command_line, const std::string& dir, const kit::test::ScratchDir& logs) {
    fs::path out = fs::path(logs.path()) / "out", err = fs::path(logs.path()) / "err";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = inheritable(out);
    si.hStdError = inheritable(err);
    PROCESS_INFORMATION pi{};
    Ran r;
    std::string program = fs::absolute(exe).string();
    if (!CreateProcessA(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si,
                        &pi)) {
        ADD_FAILURE() << "cannot start " << program;
        r.exit_code = -2;
    } else {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        r.exit_code = static_cast<int>(code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    CloseHandle(si.hStdOutput);
    CloseHandle(si.hStdError);
    r.out = logs.read("out");
    r.err = logs.read("err");
    return r;
}

struct Row {
    std::string name;
    std::string exe;
    std::string command_line;
    std::vector<kit::test::File> files;
    int exit_code;
    std::string out;        // standard output, byte for byte
    std::string err_start;  // how standard error begins
    std::vector<kit::test::File> expect = {};
};

void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

class CommandLine : public ::testing::TestWithParam<Row> {};

TEST_P(CommandLine, Row) {
    const Row& r = GetParam();
    kit::test::ScratchDir dir, logs;
    for (const auto& f : r.files) dir.write(f.path, f.bytes);
    Ran ran = start(r.exe, r.command_line, dir.path(), logs);
    EXPECT_EQ(ran.exit_code, r.exit_code);
    EXPECT_EQ(ran.out, r.out);
    EXPECT_EQ(ran.err.substr(0, r.err_start.size()), r.err_start);
    for (const auto& f : r.expect) EXPECT_EQ(dir.read(f.path), f.bytes) << f.path;
}

const std::string no_sides = std::string("FDS\x1A", 4) + std::string(12, '\0');
const std::string sidereel_usage = console("sidereel <fds-file> [-o [base directory]]\n\t-o\toutput fds files\n\n");
const std::string rowdump2_usage = console("rowdump2 <in> <out> <org> <start> <end> <label> <dsize> <rowsize>\n\n");

const std::vector<Row> rows = {
    {"two matches are two arguments",
     KIT_SIDEREEL,
     "sidereel *.fds",
     {{"a.fds", no_sides}, {"b.fds", no_sides}},
     3,
     sidereel_usage,
     console("Bad parameter after file!\n")},
    {"one match is that file",
     KIT_SIDEREEL,
     "sidereel *.fds",
     {{"a.fds", no_sides}, {"a.txt", "x"}},
     0,
     console("End of FDS Disk Set\nSuccess!\n"),
     ""},
    // Windows refuses * in a name: the open of the pattern as typed fails.
    {"no match stays as typed",
     KIT_SIDEREEL,
     "sidereel *.fds",
     {{"a.txt", "x"}},
     2,
     "",
     console("Bad filename!\n: " + error_text(EINVAL) + "\n")},
    {"two matches make too many parameters",
     KIT_ROWDUMP2,
     "rowdump2 *.bin out.asm 0 0 1 L 1 10",
     {{"a.bin", "A"}, {"b.bin", "B"}},
     1,
     rowdump2_usage + console("Too many parameters!\n"),
     ""},
    {"one match dumps that file, its CR LF written once",
     KIT_ROWDUMP2,
     "rowdump2 *.bin out.asm 0 0 1 L 1 10",
     {{"a.bin", "A"}},
     0,
     "Finished! ^_^  1 bytes done!",
     "",
     {{"out.asm", "L:\r\n\t.byte $41\r\n\r\n"}}},
};

INSTANTIATE_TEST_SUITE_P(Rows, CommandLine, ::testing::ValuesIn(rows), [](const auto& info) {
    std::string name;
    for (char c : info.param.name) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
    return name;
});

}  // namespace
