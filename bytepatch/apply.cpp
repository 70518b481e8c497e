// apply: the patch applied to the original, in the form it was made for.

#include <algorithm>
#include <string>

#include "bytepatch/forms.h"
#include "bytepatch/patch.h"
#include "bytepatch/steps.h"

namespace bytepatch {

namespace {

// What is done to the original before the patch, and undone after.
enum class Fix {
    none,
    fds_header_off,   // applied without the fwNES header, which is put back
    fds_header_on,    // applied with a header made for it, which is taken off
    ines_header_off,  // applied to the PRG and CHR, the header put back
};

void say_fix(Console c, Fix fix, bool trainer) {
    switch (fix) {
    case Fix::fds_header_off:
        std::fprintf(c.err,
                     "bytepatch: The patch was made for the image without its 16-byte header; applied there, "
                     "and the header put back\n");
        break;
    case Fix::fds_header_on:
        std::fprintf(c.err,
                     "bytepatch: The patch was made for the image with its 16-byte header; applied there, "
                     "and the header taken off\n");
        break;
    case Fix::ines_header_off:
        std::fprintf(c.err,
                     "bytepatch: The patch was made for the ROM without its %s; applied there, and the %s put back\n",
                     trainer ? "16-byte header and 512-byte trainer" : "16-byte header",
                     trainer ? "header and trainer" : "header");
        break;
    case Fix::none: break;
    }
}

// The output in the original's form again.
int write_in_form(const Call& call, Console c, Fix fix, View original, View output) {
    switch (fix) {
    case Fix::none: return write_whole(c, call.output, {output});
    case Fix::fds_header_off: {
        const auto header = fds_header_for(output.size());
        return write_whole(c, call.output, {header, output});
    }
    case Fix::fds_header_on:
        return write_whole(c, call.output, {output.subspan(std::min<std::size_t>(16, output.size()))});
    case Fix::ines_header_off: {
        const std::size_t head = ines_head_size(original);
        const auto layout = kit::ines_layout(original.first<kit::ines_header_size>());
        if (layout && layout->prg_size + layout->chr_size != output.size())
            std::fprintf(c.err,
                         "bytepatch: warning: %s: the header put back gives %llu bytes of PRG and CHR ROM, the "
                         "output has %zu\n",
                         call.output, static_cast<unsigned long long>(layout->prg_size + layout->chr_size),
                         output.size());
        return write_whole(c, call.output, {original.first(head), output});
    }
    }
    return kit::exit_code(Exit::finished);
}

int finished(const Call& call, Console c, View original, std::size_t size, View output_bytes) {
    if (original.size() == output_bytes.size() && std::equal(original.begin(), original.end(), output_bytes.begin()))
        std::fprintf(c.out, "The patch changes nothing in %s\n", call.original);
    std::fprintf(c.out, "Applied %s to %s: wrote %s, %zu bytes\n", call.patch, call.original, call.output, size);
    return kit::exit_code(Exit::finished);
}

int apply_bps_patch(const Call& call, Console c, View patch, View original) {
    Bps bps;
    if (auto d = read_bps(patch, bps)) return damaged(c, call.patch, *d);
    const std::uint32_t own = bps_patch_crc(patch);
    if (own != bps.patch_crc)
        return refuse(c, Exit::mismatch, call.patch,
                      "its own CRC32 is %08X, where it gives %08X: the patch is damaged or cut short", own,
                      bps.patch_crc);
    auto crc_of = [](const Source& s) { return crc32(s.body, crc32(s.head)); };
    auto fits = [&](const Source& s) { return s.size() == bps.source_size && crc_of(s) == bps.source_crc; };
    Source source{{}, original};
    Fix fix = Fix::none;
    std::array<unsigned char, 16> made_header{};
    if (!fits(source) && !call.exact) {
        const ImageForm form = form_of(original);
        Source other;
        Fix other_fix = Fix::none;
        if (form == ImageForm::fds_header) {
            other = {{}, original.subspan(16)};
            other_fix = Fix::fds_header_off;
        } else if (form == ImageForm::fds_bare) {
            made_header = fds_header_for(original.size());
            other = {made_header, original};
            other_fix = Fix::fds_header_on;
        } else if (form == ImageForm::ines_header) {
            other = {{}, original.subspan(ines_head_size(original))};
            other_fix = Fix::ines_header_off;
        }
        if (other_fix != Fix::none && fits(other)) {
            source = other;
            fix = other_fix;
        }
    }
    if (fix == Fix::none && !fits(source)) {
        const std::uint32_t crc = crc_of(source);
        const std::uint64_t size = source.size();
        if (!call.force) {
            const std::uint64_t short_by = bps.source_size > size ? bps.source_size - size : 0;
            const char* hint = short_by == 16    ? ": 16 bytes short of it, its 16-byte header is likely missing"
                               : short_by == 528 ? ": 528 bytes short of it, its 16-byte header and 512-byte trainer "
                                                   "are likely missing"
                                                 : "";
            return refuse(c, Exit::mismatch, call.original,
                          "%llu bytes, CRC32 %08X; the patch is for a source of %llu bytes, CRC32 %08X%s",
                          static_cast<unsigned long long>(size), crc, static_cast<unsigned long long>(bps.source_size),
                          bps.source_crc, hint);
        }
        std::fprintf(c.err,
                     "bytepatch: warning: %s: %llu bytes, CRC32 %08X; the patch is for a source of %llu bytes, CRC32 "
                     "%08X: applied as --force asks\n",
                     call.original, static_cast<unsigned long long>(size), crc,
                     static_cast<unsigned long long>(bps.source_size), bps.source_crc);
    }
    Bytes target;
    if (auto d = apply_bps(patch, bps, source, target)) {
        // A source of another size can run the actions past its end.
        return damaged(c, call.patch, *d);
    }
    const std::uint32_t crc = crc32(target);
    if (crc != bps.target_crc) {
        if (!call.force)
            return refuse(c, Exit::mismatch, call.output,
                          "the patched bytes' CRC32 is %08X, where the patch gives %08X: nothing written", crc,
                          bps.target_crc);
        std::fprintf(c.err,
                     "bytepatch: warning: %s: the patched bytes' CRC32 is %08X, where the patch gives %08X: written "
                     "as --force asks\n",
                     call.output, crc, bps.target_crc);
    }
    say_fix(c, fix, ines_head_size(original) > kit::ines_header_size);
    if (int failed = write_in_form(call, c, fix, original, target)) return failed;
    const std::size_t size = target.size() +
                             (fix == Fix::fds_header_off    ? 16
                              : fix == Fix::ines_header_off ? ines_head_size(original)
                                                            : 0) -
                             (fix == Fix::fds_header_on ? std::min<std::size_t>(16, target.size()) : 0);
    return finished(call, c, source.body.size() == original.size() && source.head.empty() ? original : View{}, size,
                    target);
}

// The sides the patch broke that were whole before it.
std::vector<std::string> broken_sides(const std::vector<SideCheck>& before, View patched) {
    const std::vector<SideCheck> after = check_sides(patched);
    std::vector<std::string> broken;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!before[i].whole) continue;
        if (i >= after.size())
            broken.push_back("side " + std::to_string(i + 1) + ": cut off by the patch");
        else if (!after[i].whole)
            broken.push_back("side " + std::to_string(i + 1) + ": " + after[i].broken + " broken by the patch");
    }
    return broken;
}

int apply_ips_patch(const Call& call, Console c, View patch, View original) {
    Ips ips;
    if (auto d = read_ips(patch, ips)) return damaged(c, call.patch, *d);
    if (ips.ignored > 0)
        std::fprintf(c.err, "bytepatch: warning: %s: %zu bytes after \"EOF\" ignored, as other patchers ignore them\n",
                     call.patch, ips.ignored);
    const ImageForm form = call.exact ? ImageForm::other : form_of(original);
    Bytes output = apply_ips(patch, ips, original);
    Fix fix = Fix::none;
    if (form == ImageForm::fds_header || form == ImageForm::fds_bare) {
        const bool header = form == ImageForm::fds_header;
        auto body = [](View image, bool has_header) {
            return has_header ? image.subspan(std::min<std::size_t>(16, image.size())) : image;
        };
        const std::vector<SideCheck> before = check_sides(body(original, header));
        std::vector<std::string> broken = broken_sides(before, body(output, header));
        if (!broken.empty()) {
            // The other form: the sides alone, or with a header made for them.
            Bytes other_form;
            if (header) {
                other_form.assign(original.begin() + 16, original.end());
            } else {
                const auto h = fds_header_for(original.size());
                other_form.assign(h.begin(), h.end());
                other_form.insert(other_form.end(), original.begin(), original.end());
            }
            Bytes other = apply_ips(patch, ips, other_form);
            other_form = Bytes();
            if (broken_sides(before, body(other, !header)).empty()) {
                fix = header ? Fix::fds_header_off : Fix::fds_header_on;
                output = std::move(other);
                broken.clear();
            }
        }
        for (const std::string& b : broken) std::fprintf(c.err, "bytepatch: warning: %s\n", b.c_str());
    } else if (!call.exact) {
        std::uint64_t end = 0;
        bool head = false;
        for (const IpsRecord& r : ips.records) {
            end = std::max<std::uint64_t>(end, std::uint64_t{r.offset} + r.size);
            head = head || r.offset < 16;
        }
        if (form != ImageForm::ines_header && !head && end > original.size() && end <= original.size() + 16)
            std::fprintf(c.err,
                         "bytepatch: warning: %s: the patch writes %llu bytes past its end and nothing in its first "
                         "16: it was likely made for the ROM with its 16-byte header\n",
                         call.original, static_cast<unsigned long long>(end - original.size()));
    }
    say_fix(c, fix, false);
    if (int failed = write_in_form(call, c, fix, original, output)) return failed;
    const std::size_t size = output.size() + (fix == Fix::fds_header_off ? 16 : 0) -
                             (fix == Fix::fds_header_on ? std::min<std::size_t>(16, output.size()) : 0);
    return finished(call, c, fix == Fix::none ? original : View{}, size, output);
}

}  // namespace

int apply_patch(const Call& call, Console c) {
    if (int failed = refuse_same(c, call.output, {call.patch, call.original})) return failed;
    Bytes patch, original;
    if (int failed = read_whole(c, call.patch, patch)) return failed;
    const auto format = format_of(patch);
    if (!format) return damaged(c, call.patch, {0, "neither \"PATCH\" nor \"BPS1\" at the start: no IPS or BPS patch"});
    if (int failed = read_whole(c, call.original, original)) return failed;
    if (*format == Format::ips) return apply_ips_patch(call, c, patch, original);
    return apply_bps_patch(call, c, patch, original);
}

}  // namespace bytepatch
