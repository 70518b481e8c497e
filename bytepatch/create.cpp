// create: the patch that turns the original into the modified file.

#include "bytepatch/patch.h"
#include "bytepatch/steps.h"

namespace bytepatch {

int create_patch(const Call& call, Console c) {
    if (int failed = refuse_same(c, call.patch, {call.original, call.modified})) return failed;
    // Both files in one buffer: the suffix array is made over both.
    Bytes both;
    if (int failed = read_whole(c, call.original, both)) return failed;
    const std::size_t source_size = both.size();
    if (int failed = read_whole(c, call.modified, both)) return failed;
    const View source = View(both).first(source_size), target = View(both).subspan(source_size);
    Bytes metadata;
    if (call.metadata)
        if (int failed = read_whole(c, call.metadata, metadata)) return failed;

    Bytes patch;
    if (*call.format == Format::ips) {
        auto made = make_ips(source, target);
        if (!made)
            return refuse(c, Exit::not_patchable, call.modified,
                          "%llu bytes: IPS describes files of at most 16 MiB (16777216 bytes); BPS has no such "
                          "limit (--bps)",
                          static_cast<unsigned long long>(target.size()));
        patch = std::move(*made);
    } else {
        if (both.size() > 0x7FFFFFFF)
            return refuse(c, Exit::not_patchable, call.modified,
                          "the two files together are longer than the %llu bytes that a BPS is made of", 0x7FFFFFFFull);
        patch = make_bps(both, source_size, metadata);
    }
    if (int failed = write_whole(c, call.patch, {patch})) return failed;
    const char* format = *call.format == Format::ips ? "IPS" : "BPS";
    if (source.size() == target.size() && std::equal(source.begin(), source.end(), target.begin()))
        std::fprintf(c.out, "The two files are the same: the patch changes nothing\n");
    if (const char* form = form_name(source)) std::fprintf(c.out, "The patch is made for %s\n", form);
    std::fprintf(c.out, "Created %s, %s, %zu bytes\n", call.patch, format, patch.size());
    return kit::exit_code(Exit::finished);
}

}  // namespace bytepatch
