// info: what a patch holds, one fact a line.

#include <algorithm>

#include "bytepatch/patch.h"
#include "bytepatch/steps.h"

namespace bytepatch {

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool utf8(View text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = text[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        // n is the number of bytes that follow the lead byte, with 0 for a byte that cannot lead.
        // C0 and C1 are left out because they could only begin overlong forms.
        const std::size_t n = b >= 0xC2 && b <= 0xDF ? 1 : (b & 0xF0) == 0xE0 ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
        if (n == 0 || text.size() - i <= n) return false;
        // The mask keeps the lead byte's payload bits: for n = 2 it is 0x0F, so E2 82 AC builds
        // 0x2, 0x82 and then 0x20AC.
        std::uint32_t cp = b & (0x7Fu >> (n + 1));
        for (std::size_t k = 1; k <= n; ++k) {
            if ((text[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (text[i + k] & 0x3Fu);
        }
        // Two-byte forms need no test here, since a lead of C2 or more already gives at least
        // 0x80.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n + 1;
    }
    return true;
}

// The whole patch is parsed before anything is printed, so a damaged one yields only the error.
int show_ips(const Call& call, Console c, View patch) {
    Ips ips;
    if (auto d = read_ips(patch, ips)) return damaged(c, call.patch, *d);
    // These starting values mean nothing by themselves, so the offsets are printed only when there
    // are records.
    std::uint64_t rle = 0, low = UINT64_MAX, high = 0;
    for (const IpsRecord& r : ips.records) {
        rle += r.rle ? 1 : 0;
        low = std::min<std::uint64_t>(low, r.offset);
        // The last byte written, not the one after it: offset 0x10 with size 4 gives 0x13. The
        // subtraction cannot wrap because read_ips refuses a record of size 0. A truncation size
        // is not taken into account.
        high = std::max<std::uint64_t>(high, std::uint64_t{r.offset} + r.size - 1);
    }
    std::fprintf(c.out, "format: IPS\nrecords: %zu\nRLE records: %llu\n", ips.records.size(),
                 static_cast<unsigned long long>(rle));
    if (!ips.records.empty())
        std::fprintf(c.out, "lowest offset written: 0x%llX\nhighest offset written: 0x%llX\n",
                     static_cast<unsigned long long>(low), static_cast<unsigned long long>(high));
    if (ips.truncation) std::fprintf(c.out, "truncation size: %u\n", *ips.truncation);
    if (ips.ignored) std::fprintf(c.out, "bytes after \"EOF\", ignored: %zu\n", ips.ignored);
    return kit::exit_code(Exit::finished);
}

// Header, footer and actions must all read before the first line is printed. The patch's own CRC32
// is compared last, so on a mismatch the facts are already on c.out when the refusal goes to
// c.err.
int show_bps(const Call& call, Console c, View patch) {
    Bps bps;
    if (auto d = read_bps(patch, bps)) return damaged(c, call.patch, *d);
    ActionCounts counts;
    if (auto d = count_bps(patch, bps, counts)) return damaged(c, call.patch, *d);
    std::fprintf(c.out, "format: BPS\nsource size: %llu\ntarget size: %llu\n",
                 static_cast<unsigned long long>(bps.source_size), static_cast<unsigned long long>(bps.target_size));
    std::fprintf(c.out, "source CRC32: %08X\ntarget CRC32: %08X\npatch CRC32: %08X\n", bps.source_crc, bps.target_crc,
                 bps.patch_crc);
    const View metadata = patch.subspan(bps.metadata, bps.metadata_size);
    // The precision of %.*s is an int; read_whole holds a patch to 2^30 bytes, so the cast cannot
    // overflow.
    if (metadata.empty())
        std::fprintf(c.out, "metadata: none\n");
    else if (utf8(metadata))
        std::fprintf(c.out, "metadata: %.*s\n", static_cast<int>(metadata.size()),
                     reinterpret_cast<const char*>(metadata.data()));
    else
        std::fprintf(c.out, "metadata: %zu bytes, not UTF-8 text\n", metadata.size());
    // The indices follow the order that ActionCounts gives: SourceRead, TargetRead, SourceCopy,
    // TargetCopy.
    std::fprintf(c.out, "SourceRead: %llu\nTargetRead: %llu\nSourceCopy: %llu\nTargetCopy: %llu\n",
                 static_cast<unsigned long long>(counts.count[0]), static_cast<unsigned long long>(counts.count[1]),
                 static_cast<unsigned long long>(counts.count[2]), static_cast<unsigned long long>(counts.count[3]));
    const std::uint32_t own = bps_patch_crc(patch);
    if (own != bps.patch_crc)
        return refuse(c, Exit::mismatch, call.patch,
                      "its own CRC32 is %08X, where it gives %08X: the patch is damaged or cut short", own,
                      bps.patch_crc);
    return kit::exit_code(Exit::finished);
}

}  // namespace

// The buffer starts empty, so offsets in the damage messages are also offsets in the file. It must
// outlive the views that the show functions take of it.
int show_patch(const Call& call, Console c) {
    Bytes patch;
    if (int failed = read_whole(c, call.patch, patch)) return failed;
    const auto format = format_of(patch);
    if (!format) return damaged(c, call.patch, {0, "neither \"PATCH\" nor \"BPS1\" at the start: no IPS or BPS patch"});
    return *format == Format::ips ? show_ips(call, c, patch) : show_bps(call, c, patch);
}

}  // namespace bytepatch
