#pragma once

// Source for a named assembler: what it assembles back to the very bytes
// the walk took, optionally with labels at the targets in the walked range.

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/textwriter.h"
#include "seamwalk/dialect.h"

namespace seamwalk {

struct SourceRun {
    const Dialect& dialect;
    bool labels;
    std::string_view out_name;  // for the command in the head comment
    // The inputs' names, for a walk beside the other over inputs of its
    // own; empty, the walks go one after the other.
    std::string_view game_path;
    std::string_view cdl_path;
    std::FILE* game;
    std::FILE* cdl;
    std::int32_t game_start;
    std::int32_t cdl_start;
    std::int32_t count;
    std::uint32_t org;
};

struct WalkEnd {
    std::int64_t counter;  // the byte counter, as the closing line prints it
    int read_error;        // the first read error, or 0
};

// Walks from the starts (twice with labels: once for the targets, once to
// write) and writes the source; the inputs are positioned here.
WalkEnd write_source(const SourceRun& run, kit::TextWriter& out, std::FILE* console);

}  // namespace seamwalk
