#pragma once

#include <cstddef>
#include <cstdio>
#include <span>

namespace spanlist {

// What an entry line of the address list gives.
enum class Entry {
    address,            // the whole text of the line, blanks included
    label_and_address,  // its first word is the label, its second the address
};

// The fields of a script line, joined by one blank each. `start` and `label`
// come from the entry a span begins at, `end` from the entry after it.
enum class Field { head, start, end, label, tail };

// One span-list maker: everything in which the two programs differ.
struct Variant {
    const char* usage;
    Entry entry;
    std::span<const Field> fields;
};

inline constexpr Field plain_fields[] = {Field::head, Field::start, Field::end, Field::tail};
inline constexpr Field labelled_fields[] = {Field::head, Field::start, Field::end, Field::label, Field::tail};

// `spanlist`: its lines are "<in> <out> <org> <start> <end> <dsize> <rowsize>" for rowdump.
inline constexpr Variant plain{"spanlist <in-file> <out-file>\n\n", Entry::address, plain_fields};

// `spanlist2`: rowdump2 takes the label after both addresses.
inline constexpr Variant labelled{"spanlist2 <in-file> <out-file>\n\n", Entry::label_and_address, labelled_fields};

// Turns the address list args[0] into the command script args[1]; returns the exit code.
int run(const Variant& v, std::span<const char* const> args, std::FILE* out, std::FILE* err);

}  // namespace spanlist
