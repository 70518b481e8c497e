#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kit {

// Inside the programs a file name is text as the command line gave it: on
// Linux the bytes as they are, on Windows UTF-8 (converted from the wide
// command line). These turn it into the system's own path and back, so that
// any name a user has opens; every open, directory step and comparison of
// a name goes through them.
std::filesystem::path native_path(std::string_view name);
std::string name_of(const std::filesystem::path& path);

}  // namespace kit
