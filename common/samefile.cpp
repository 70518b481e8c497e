/*
 * Compares files by identity, not by spelling; a failed lookup counts as not the same.
 */
#include "common/samefile.h"

#include <filesystem>
#include <system_error>

#include "common/pathname.h"

namespace kit {

bool same_file(const char* a, const char* b) {
    std::error_code ec;
    return std::filesystem::equivalent(native_path(a), native_path(b), ec) && !ec;
}

}  // namespace kit
