#pragma once

// A user's hints for what no rule can see, one a line, `#` comments:
//     code C0F3          walk from here as code, as --follow does
//     data C100-C1FF     data, whatever the log says
//     words D7B6-D7C5    words that refer to labels
//     rts-table LO HI N  N entries, each one less than its target
//     table LO HI N      N entries as they are
//     pointer C24E       the immediate at C24E and the next make an address
// Addresses are hexadecimal ("$" or "0x" allowed) and lie in the walked
// range, as the walk counts them from its origin.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seamwalk/symbols.h"

namespace seamwalk {

struct Hints {
    struct Range {
        std::uint32_t first, last;  // both in
    };
    struct Table {
        std::uint32_t low, high, entries;
        bool less_one;
    };
    std::vector<std::uint32_t> code;
    std::vector<Range> data, words;
    std::vector<Table> tables;
    std::vector<std::uint32_t> pointers;
    bool empty() const { return code.empty() && data.empty() && words.empty() && tables.empty() && pointers.empty(); }
};

struct HintsRead {
    Hints hints;
    std::optional<symbols::Refusal> refusal;
};

// The hints of `text`, the file `path`, for a walk over the addresses from
// `first` to `last`.
HintsRead read_hints(std::string_view path, std::string_view text, std::uint32_t first, std::uint32_t last);

}  // namespace seamwalk
