#include <cstddef>
#include <cstdio>
#include <span>

#include "seamwalk.h"

int main(int argc, char** argv) {
    std::span<const char* const> args(const_cast<const char* const*>(argv), static_cast<std::size_t>(argc));
    return seamwalk::run(args.empty() ? args : args.subspan(1), stdout, stderr);
}
