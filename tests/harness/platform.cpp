/*
 * Supplies the harness with temporary files, scratch directories, path conversion and shell
 * command lines in the form the current system needs. Where the systems need different calls, the
 * preprocessor picks the branch; where only text differs, the constant windows does. The pieces
 * for shell use fit together: script_name names the script, run_script gives the command for it,
 * and shell_in wraps that command with a directory and a PATH.
 */
#include "tests/harness/platform.h"

#include "common/pathname.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <random>
#else
#include <stdlib.h>
#endif

namespace fs = std::filesystem;

namespace kit::test::platform {

#ifdef _WIN32
namespace {

// The generator is seeded once and kept, so later calls continue its sequence. Names use only
// digits and lower case, so no two differ by case alone.
std::string random_name(const std::string& prefix) {
    static std::mt19937 pick{std::random_device{}()};
    std::string name = prefix;
    for (int i = 0; i < 8; ++i) name.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[pick() % 36]);
    return name;
}

}  // namespace
#endif

std::FILE* temporary_file() {
#ifdef _WIN32
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = (fs::temp_directory_path() / random_name("kit-capture-")).string();
        // _O_EXCL makes the open fail when the name is taken, so an existing file is never reused,
        // and _O_TEMPORARY deletes the file when its last descriptor closes.
        int fd = _open(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_TEMPORARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) return _fdopen(fd, "w+b");
        // Only a taken name is worth another try; any other cause would fail again.
        if (errno != EEXIST) break;
    }
    return nullptr;
#else
    return std::tmpfile();
#endif
}

std::string make_scratch_dir() {
#ifdef _WIN32
    // No mkdtemp: random names until one is new.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = (fs::temp_directory_path() / random_name("kit-test-")).string();
        std::error_code ec;
        // False with ec clear means that the directory already existed, so another name is tried.
        if (fs::create_directory(path, ec)) return path;
        if (ec) break;
    }
    throw std::runtime_error("no scratch directory could be made");
#else
    // mkdtemp writes the chosen letters over the six X in place, so pattern itself becomes the
    // result.
    std::string pattern = (fs::temp_directory_path() / "kit-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
#endif
}

fs::path file_path(const std::string& path) {
#ifdef _WIN32
    // Bytes that are no UTF-8 are a disk's own file name, which sidereel
    // writes out reading each byte in code page 1252.
    const int size = static_cast<int>(path.size());
    // With MB_ERR_INVALID_CHARS the call gives 0 for bytes that are not UTF-8. Size 0 is kept out
    // because the call also gives 0 for an empty input.
    if (size > 0 && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0) == 0) {
        int n = MultiByteToWideChar(1252, 0, path.data(), size, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(n), L'\0');
        MultiByteToWideChar(1252, 0, path.data(), size, wide.data(), n);
        return wide;
    }
#endif
    return kit::native_path(path);
}

bool needs_posix_files(const std::vector<std::string>& args) {
    for (const auto& a : args)
        if (a.starts_with("/dev/") || a.starts_with("/proc/")) return true;
    return false;
}

std::string error_text(int errnum) { return std::strerror(errnum); }

std::string console(const std::string& text) {
    if (!windows) return text;
    std::string s;
    for (char c : text) {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

// With dir /tmp/k and one entry /b, a POSIX shell gets cd '/tmp/k' && PATH="/b:$PATH" && export
// PATH && and then the commands. The entries there are used as given and looked up after the cd,
// so they must be absolute.
std::string shell_in(const std::string& dir, const std::vector<std::string>& bin_dirs, const std::string& commands) {
    std::string path;
    for (const auto& d : bin_dirs) {
#ifdef _WIN32
        // Absolute from here, before cmd changes the drive.
        path += fs::absolute(d).string() + ';';
#else
        path += d + ':';
#endif
    }
#ifdef _WIN32
    // The /d lets cd change the drive as well, and the quotes around the whole assignment keep the
    // space before && out of PATH.
    return "cd /d \"" + dir + "\" && set \"PATH=" + path + "%PATH%\" && " + commands;
#else
    return "cd '" + dir + "' && PATH=\"" + path + "$PATH\" && export PATH && " + commands;
#endif
}

std::string script_name(const std::string& stem) { return stem + (windows ? ".bat" : ".sh"); }

// Without call, cmd would not come back from one batch file to the one that started it.
std::string run_script(const std::string& name) { return windows ? "call " + name : "sh " + name; }

}  // namespace kit::test::platform
