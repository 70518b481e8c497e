/*
 * Tells an image's form from its first bytes, and looks at the size only when they begin a side.
 */
#include "fdsdisk/layout.h"

#include <algorithm>

namespace fdsdisk {

Form classify(std::span<const unsigned char> head, std::uint64_t size) {
    auto begins_with = [head](std::span<const unsigned char> bytes) {
        return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
    };
    if (begins_with(signature)) return Form::fwnes;
    if (!begins_with(side_start)) return Form::unknown;
    // 131000 bytes are two sides, so headerless; 131001 give cut_sides.
    return size > 0 && size % side_size == 0 ? Form::headerless : Form::cut_sides;
}

}  // namespace fdsdisk
