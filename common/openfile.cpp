#include "common/openfile.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/failure.h"
#include "common/pathname.h"

namespace kit {

std::FILE* open_file(const char* path, const char* mode) {
    const std::filesystem::path native = native_path(path);
    std::error_code ec;
    if (std::filesystem::is_directory(native, ec)) {
        errno = EISDIR;
        return nullptr;
    }
#ifdef _WIN32
    const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(native.c_str(), wide_mode.c_str());
#else
    return std::fopen(native.c_str(), mode);
#endif
}

int read_rest(std::FILE* file, std::string& text) {
    // Room for a file's rest at once where it can be told: grown as it
    // came, the text was copied, and fresh pages touched, at each doubling.
    if (const long at = std::ftell(file); at >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        if (std::fseek(file, at, SEEK_SET) != 0) return failure_cause();
        if (end > at) text.reserve(text.size() + static_cast<std::size_t>(end - at));
    }
    char block[16384];
    errno = 0;
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
    return std::ferror(file) ? failure_cause() : 0;
}

}  // namespace kit
