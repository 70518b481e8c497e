#pragma once

// The walk through both inputs in step, a 64 KiB piece at a time: each
// piece read once, its label marks set when labels are asked for, then its
// lines written.

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>
#include <vector>

#include "common/textwriter.h"
#include "seamwalk/hardware.h"
#include "seamwalk/hints.h"
#include "seamwalk/jumptables.h"
#include "seamwalk/linewriter.h"
#include "seamwalk/pieceinput.h"
#include "seamwalk/syntax.h"
#include "seamwalk/usernames.h"

namespace seamwalk {

struct WalkRun {
    const Syntax& syntax;
    SourceOptions source;
    // The vector table written as words, where the range holds it; or null.
    const VectorTable* vectors;
    std::string_view out_name;  // for the command in the comment at the top
    std::FILE* game;
    std::FILE* cdl;
    // Where each input's walk begins; below 0, at its first byte.
    std::int32_t game_start;
    std::int32_t cdl_start;
    std::int32_t count;
    std::uint32_t org;
    // How each input is read: a log's flags translated to the kit's, a head
    // already read, the game's CRCs worked out.
    InputForm game_form = {};
    InputForm cdl_form = {};
    // With labels: the user's names for the pieces' items, which take
    // their labels too; or null.
    UserNames* names = nullptr;
    // With labels: code the log never ran is found from the entry points.
    bool follow = false;
    // With labels: the user's hints, or null.
    const Hints* hints = nullptr;
};

struct WalkEnd {
    // The byte counter, as the closing line prints it: held in more than
    // 32 bits, so that the last item of a range that ends at 7FFFFFFF,
    // which may reach two bytes past it, cannot overflow it.
    std::int64_t counter;
    int read_error;  // the first read error, or 0
    // With labels: the addresses in the range that a branch, JMP or JSR
    // leads to and that lie in data, lowest first.
    std::vector<std::uint32_t> data_jumps;
    // With word labels: the tables found from the code that reads them,
    // each with the address of its first byte.
    std::vector<std::pair<std::uint32_t, Table>> tables;
};

// Walks from the starts and writes every line of the out-file; a bad
// opcode is told on `console`.
WalkEnd walk(const WalkRun& run, kit::TextWriter& out, std::FILE* console);

}  // namespace seamwalk
