/*
 * Tells an image's form from its first bytes and its size, makes or measures the header in front
 * of it, and finds where the blocks of a disk's sides stop reading. The functions share no state
 * and only look at the views they are given. The FDS test comes before the iNES one, so the iNES
 * layout is tried only on what the disk classifier does not know.
 */
#include "bytepatch/forms.h"

#include <algorithm>

#include "fdsdisk/layout.h"
#include "fdsdisk/walk.h"

namespace bytepatch {

ImageForm form_of(View image) {
    // A span's first() must not ask for more than the span holds, hence the min for images under
    // 16 bytes.
    switch (fdsdisk::classify(image.first(std::min<std::size_t>(image.size(), 16)), image.size())) {
    case fdsdisk::Form::fwnes: return ImageForm::fds_header;
    case fdsdisk::Form::headerless:
    case fdsdisk::Form::cut_sides: return ImageForm::fds_bare;
    case fdsdisk::Form::unknown: break;
    }
    if (image.size() >= kit::ines_header_size && kit::ines_layout(image.first<kit::ines_header_size>()))
        return ImageForm::ines_header;
    return ImageForm::other;
}

std::array<unsigned char, 16> fds_header_for(std::uint64_t size) {
    std::array<unsigned char, 16> h{};
    std::copy(fdsdisk::signature.begin(), fdsdisk::signature.end(), h.begin());
    // One byte past a whole side counts as a further side, and a size of 0 gives none. The cap is
    // applied before the count is narrowed to its one byte.
    const std::uint64_t sides = (size + fdsdisk::side_size - 1) / fdsdisk::side_size;
    h[fdsdisk::side_count_offset] = static_cast<unsigned char>(std::min<std::uint64_t>(sides, fdsdisk::max_sides));
    return h;
}

std::size_t ines_head_size(View rom) {
    if (rom.size() < kit::ines_header_size) return 0;
    const auto layout = kit::ines_layout(rom.first<kit::ines_header_size>());
    // The result is either 0 or an offset inside the file, so a caller can split the ROM there
    // without another test.
    if (!layout || layout->prg_offset > rom.size()) return 0;
    return static_cast<std::size_t>(layout->prg_offset);
}

std::vector<SideCheck> check_sides(View body) {
    std::vector<SideCheck> sides;
    for (std::size_t at = 0; at < body.size(); at += fdsdisk::side_size) {
        // The last side may be shorter than side_size and is still walked.
        const View side = body.subspan(at, std::min(fdsdisk::side_size, body.size() - at));
        const fdsdisk::SideWalk w = fdsdisk::walk_side(side);
        SideCheck c;
        if (!w.info) {
            c.broken = "block 1";
        } else if (!w.amount) {
            c.broken = "block 2";
        } else {
            // Block 2 follows the disk header directly, and its second byte is the number of
            // files.
            const std::size_t amount = side[fdsdisk::disk_header_size + 1];
            // An amount of 0 is whole at once, and files beyond the amount do no harm.
            if (w.files.size() >= amount) {
                c.whole = true;
            } else {
                // The walk stopped at a file's header, or at its data.
                const std::size_t file = w.files.size() + 1;
                // If a full file header stands where the walk stopped, its data is what failed.
                // With two files read, that gives "block 4 of file 3", or else "block 3 of file
                // 3". The size test must come first, as it guards the index.
                const bool header =
                    w.rest + fdsdisk::file_header_size <= side.size() && side[w.rest] == fdsdisk::file_header;
                c.broken = std::string(header ? "block 4" : "block 3") + " of file " + std::to_string(file);
            }
        }
        sides.push_back(c);
    }
    return sides;
}

}  // namespace bytepatch
