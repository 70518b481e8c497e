#pragma once

#include <cstddef>
#include <span>

namespace kit {

// The arguments after the program's name, as the program cores take them.
inline std::span<const char* const> arguments(int argc, char** argv) {
    if (argc < 1) return {};
    return {const_cast<const char* const*>(argv) + 1, static_cast<std::size_t>(argc - 1)};
}

}  // namespace kit
