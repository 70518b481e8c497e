#include "common/binaryfile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/openfile.h"
#include "common/pathname.h"

namespace kit {

bool binary_file(const char* path) {
    std::error_code ec;
    // Not examined otherwise: reading a device or a pipe could block, or
    // take what the program's output was meant for.
    if (!std::filesystem::is_regular_file(native_path(path), ec)) return false;
    std::FILE* file = open_file(path, "rb");
    if (!file) return false;
    std::array<char, 4096> head;
    const std::size_t got = std::fread(head.data(), 1, head.size(), file);
    std::fclose(file);
    return std::memchr(head.data(), '\0', got) != nullptr;
}

}  // namespace kit
