#pragma once

#include <cstdint>

#include "seamwalk/bytereader.h"

namespace seamwalk {

// The walk through both inputs in step. The byte counter is printed in 32
// bits but held in more, so that the last item of a range that ends at
// 7FFFFFFF, which may reach two bytes past it, cannot overflow it.
struct Walk {
    ByteReader game;
    ByteReader cdl;
    std::uint32_t org;
    std::int64_t counter = 0;

    std::uint32_t address() const { return org + static_cast<std::uint32_t>(counter); }

    // A flag byte read only to stay in step: its value, and even its absence,
    // do not matter, but a read error does.
    bool skip_flag() { return cdl.get() >= 0 || !cdl.failed(); }

    // After the walk: the first read error of either input, or 0.
    int read_error() const { return game.failed() ? game.error() : cdl.error(); }
};

}  // namespace seamwalk
