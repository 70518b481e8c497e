#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>

namespace rowdump {

// What the header line of a dump is filled with.
enum class Header {
    label,  // the label argument, "%s:"
    range,  // `in` as typed, then `start` and `end` as read: "; Working file %s from %X to %X"
};

// Everything in which one dumper's command line differs from another's. The
// arguments in, out, org, start and end are positions 1 to 5 in every one;
// positions here count from 1 as well.
struct Variant {
    const char* usage;
    std::size_t args;                     // exactly this many, no more, no fewer
    std::optional<std::size_t> label_at;  // read by Header::label
    std::size_t dsize_at;
    std::size_t rowsize_at;
    std::int64_t min_length;  // shortest range (end - start) accepted
    const char* range_message;
    Header header;
    const char* closing;  // written after the last row
};

// `rowdump`: a comment line naming the input and the range heads each dump.
inline constexpr Variant commented{
    .usage = "rowdump <in> <out> <org> <start> <end> <dsize> <rowsize>\n\n",
    .args = 7,
    .label_at = std::nullopt,
    .dsize_at = 6,
    .rowsize_at = 7,
    .min_length = 1,
    .range_message = "Either end comes before start or nothing to be read\n\n",
    .header = Header::range,
    .closing = "\n\n",
};

// `rowdump2`: a label line heads each dump, so it assembles as a table.
inline constexpr Variant labelled{
    .usage = "rowdump2 <in> <out> <org> <start> <end> <label> <dsize> <rowsize>\n\n",
    .args = 8,
    .label_at = 6,
    .dsize_at = 7,
    .rowsize_at = 8,
    .min_length = 0,
    .range_message = "End comes before start\n\n",
    .header = Header::label,
    .closing = "\n",
};

// The engine trusts these: every position lies on the command line, after
// the five shared ones, and a label is there exactly when the header uses it.
constexpr bool well_formed(const Variant& v) {
    auto fits = [&](std::size_t at) { return at > 5 && at <= v.args; };
    return fits(v.dsize_at) && fits(v.rowsize_at) && (v.header == Header::label) == v.label_at.has_value() &&
           (!v.label_at || fits(*v.label_at)) && v.min_length >= 0;
}
static_assert(well_formed(commented) && well_formed(labelled));

// Appends the range start..end of `in` (an image of memory from `org`) to
// the listing `out` as rows of ".byte" or ".word" items. The arguments are
// those after the program's name. Returns the exit code.
int run(const Variant& v, std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace rowdump
