#pragma once

// Where the tests' expectations differ between the POSIX systems and
// Windows (the cross build, run under Wine): every such difference is here.

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kit::test::platform {

#ifdef _WIN32
inline constexpr bool windows = true;
#else
inline constexpr bool windows = false;
#endif

// Symbolic links, which some rows make to provoke failures (to /dev/full,
// or to an input), need a POSIX system: elsewhere a row whose setup cannot
// make its files is skipped, not failed.
inline constexpr bool posix_files = !windows;

// Rows whose arguments name /dev or /proc files (a full device, an
// unreadable input) need a POSIX system too; elsewhere they are skipped.
bool needs_posix_files(const std::vector<std::string>& args);

// The cause of a failed fopen for writing of a directory: EISDIR on POSIX
// systems, EACCES on Windows.
#ifdef _WIN32
inline constexpr int directory_open_errno = EACCES;
#else
inline constexpr int directory_open_errno = EISDIR;
#endif

// glibc's fopencookie, with which some rows make a console that fails on
// cue; those rows are built only where it exists.
#if defined(__GLIBC__)
#define KIT_TEST_COOKIE_STREAMS 1
#else
#define KIT_TEST_COOKIE_STREAMS 0
#endif

// The value of `posix` here, of `win` on Windows.
template <typename T>
T choose(T posix, T win) {
    if constexpr (windows) return win;
    return posix;
}

// A relative path as the programs take a name: UTF-8 on Windows, the bytes
// as they are elsewhere (kit::native_path), so that a row's file of any
// name is the file its arguments name. On Windows a path that is no UTF-8
// is read in code page 1252, as sidereel writes a file name from a disk.
std::filesystem::path file_path(const std::string& path);

// An anonymous file for reading and writing, removed when closed; null
// when none could be made. Windows' tmpfile makes it in the drive's root,
// where test programs run side by side pick the same names.
std::FILE* temporary_file();

// A fresh, empty directory of a unique name under the system's temporary
// directory.
std::string make_scratch_dir();

// Exit codes: sidereel's -1 reaches cmd as -1 (ERRORLEVEL) and a POSIX
// shell as 255. The rows call the cores, which return -1 on both, so none
// depends on it.

// The C runtime's text for an errno value: glibc's and Windows' msvcrt
// word some of them differently, and give some failures other causes (a
// name holding * is no such file on Linux, an invalid one on Windows).
std::string error_text(int errnum);

// Console text as another process reads it: a program's console is in text
// mode on Windows, so every "\n" there arrives as "\r\n".
std::string console(const std::string& text);

// A command for std::system, in the system's shell (sh, or cmd on
// Windows): `commands`, joined by &&, run in `dir` with `bin_dirs` first on
// the PATH.
std::string shell_in(const std::string& dir, const std::vector<std::string>& bin_dirs, const std::string& commands);

// A command script's file name for the system's shell, and the command
// that runs it: spans.sh run by sh, or spans.bat run by cmd.
std::string script_name(const std::string& stem);
std::string run_script(const std::string& name);

}  // namespace kit::test::platform
