#include "fdsdisk/walk.h"

#include <algorithm>

namespace fdsdisk {

SideWalk walk_side(std::span<const unsigned char> side) {
    SideWalk w;
    const std::size_t end = side.size();
    auto fits = [end](std::size_t at, std::size_t length) { return at + length <= end; };
    if (!fits(0, disk_header_size) || !std::equal(side_start.begin(), side_start.end(), side.begin())) return w;
    w.info = true;
    std::size_t at = disk_header_size;
    w.rest = at;
    if (!fits(at, file_amount_size) || side[at] != file_amount) return w;
    w.amount = true;
    at += file_amount_size;
    w.rest = at;
    // A header stays a file only with its whole data block after it; else
    // both belong to the rest.
    while (fits(at, file_header_size) && side[at] == file_header) {
        const std::uint16_t size = word_at(&side[at + size_offset]);
        const std::size_t data = at + file_header_size;
        if (!fits(data, 1 + std::size_t{size}) || side[data] != file_data) break;
        w.files.push_back({at, size});
        at = data + 1 + size;
        w.rest = at;
    }
    return w;
}

}  // namespace fdsdisk
