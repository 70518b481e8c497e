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
    char block[16384];
    errno = 0;
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, n);
    return std::ferror(file) ? failure_cause() : 0;
}

}  // namespace kit
