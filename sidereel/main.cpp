#include <cstddef>
#include <cstdio>
#include <span>

#include "sidereel.h"

int main(int argc, char** argv) {
    return sidereel::run(
        std::span<const char* const>(const_cast<const char* const*>(argv) + 1, static_cast<std::size_t>(argc - 1)),
        stdout, stderr);
}
