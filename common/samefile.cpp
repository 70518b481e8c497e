#include "common/samefile.h"

#include <filesystem>
#include <system_error>

namespace kit {

bool same_file(const char* a, const char* b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace kit
