#include "common/openfile.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace kit {

std::FILE* open_file(const char* path, const char* mode) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(path, mode);
}

}  // namespace kit
