// BPS: "BPS1", the source, target and metadata sizes, the metadata, the
// actions, then the CRC32s of the source, the target and the patch.

#include <zlib.h>

#include <cstring>

#include "bytepatch/patch.h"

namespace bytepatch {

std::uint32_t crc32(View bytes, std::uint32_t crc) {
    // zlib takes at most 4 GiB less a byte a call.
    while (!bytes.empty()) {
        const std::size_t n = std::min<std::size_t>(bytes.size(), 1u << 30);
        crc = static_cast<std::uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(n)));
        bytes = bytes.subspan(n);
    }
    return crc;
}

std::optional<Format> format_of(View patch) {
    if (patch.size() >= 5 && std::memcmp(patch.data(), "PATCH", 5) == 0) return Format::ips;
    if (patch.size() >= 4 && std::memcmp(patch.data(), "BPS1", 4) == 0) return Format::bps;
    return std::nullopt;
}

namespace {

constexpr std::size_t footer_size = 12;

std::uint32_t little(View p, std::size_t at) {
    return static_cast<std::uint32_t>(p[at] | p[at + 1] << 8 | p[at + 2] << 16) | std::uint32_t{p[at + 3]} << 24;
}

// A number of 7 bits a byte, the last byte's bit 7 set, each byte after
// the first counting one more, so that no number has two forms.
std::optional<Damage> number(View p, std::size_t& at, std::size_t end, const char* what, std::uint64_t& value) {
    const std::size_t start = at;
    value = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (at >= end) return Damage{start, std::string(what) + " runs past the end"};
        const std::uint64_t x = p[at++];
        const std::uint64_t bits = x & 0x7F;
        if (shift >= 64 || (bits != 0 && bits > (UINT64_MAX - value) >> shift))
            return Damage{start, std::string(what) + " runs past 64 bits"};
        value += bits << shift;
        if (x & 0x80) return std::nullopt;
        if (shift + 7 >= 64 || value > UINT64_MAX - (std::uint64_t(1) << (shift + 7)))
            return Damage{start, std::string(what) + " runs past 64 bits"};
        value += std::uint64_t(1) << (shift + 7);
    }
}

std::string text(std::uint64_t n) { return std::to_string(n); }

// The walk over the actions, applying them into `target` where it is given.
std::optional<Damage> walk(View p, const Bps& bps, const Source* source, Bytes* target, ActionCounts* counts) {
    std::size_t at = bps.actions;
    std::uint64_t written = 0, source_at = 0, target_at = 0;
    const std::uint64_t source_size = bps.source_size;
    auto read_source = [&](std::uint64_t from, std::uint64_t length) {
        const std::uint64_t head = source->head.size();
        const std::uint64_t end = from + length;
        if (from < head) {
            const std::uint64_t to = std::min(end, head);
            target->insert(target->end(), source->head.begin() + static_cast<std::ptrdiff_t>(from),
                           source->head.begin() + static_cast<std::ptrdiff_t>(to));
            from = to;
        }
        if (from < end)
            target->insert(target->end(), source->body.begin() + static_cast<std::ptrdiff_t>(from - head),
                           source->body.begin() + static_cast<std::ptrdiff_t>(end - head));
    };
    while (at < bps.end) {
        const std::size_t start = at;
        std::uint64_t x = 0;
        if (auto d = number(p, at, bps.end, "an action", x)) return d;
        const unsigned kind = x & 3;
        const std::uint64_t length = (x >> 2) + 1;
        static const char* const names[] = {"SourceRead", "TargetRead", "SourceCopy", "TargetCopy"};
        const std::string name = names[kind];
        if (length > bps.target_size - written)
            return Damage{start, name + " of " + text(length) + " bytes writes past the target's " +
                                     text(bps.target_size) + " bytes (" + text(written) + " written)"};
        if (kind == 0) {
            if (written + length > source_size)
                return Damage{start, name + " of " + text(length) + " bytes at " + text(written) +
                                         " reads past the source's end at " + text(source_size)};
            if (target) read_source(written, length);
        } else if (kind == 1) {
            if (length > bps.end - at)
                return Damage{
                    start, name + " of " + text(length) + " bytes, " + text(bps.end - at) + " left before the footer"};
            if (target)
                target->insert(target->end(), p.begin() + static_cast<std::ptrdiff_t>(at),
                               p.begin() + static_cast<std::ptrdiff_t>(at + length));
            at += static_cast<std::size_t>(length);
        } else {
            std::uint64_t d = 0;
            if (auto damage = number(p, at, bps.end, "a copy's offset", d)) return damage;
            const std::uint64_t by = d >> 1;
            std::uint64_t& cursor = kind == 2 ? source_at : target_at;
            const std::uint64_t limit = kind == 2 ? source_size : written;
            if (d & 1 ? by > cursor : by > limit - std::min(limit, cursor))
                return Damage{start, name + " moves " + (d & 1 ? "before the start of the " : "past the end of the ") +
                                         (kind == 2 ? "source" : "target written")};
            cursor = d & 1 ? cursor - by : cursor + by;
            if (kind == 2) {
                if (length > source_size - cursor)
                    return Damage{start, name + " of " + text(length) + " bytes at " + text(cursor) +
                                             " reads past the source's end at " + text(source_size)};
                if (target) read_source(cursor, length);
            } else {
                if (cursor >= written)
                    return Damage{start, name + " at " + text(cursor) + " reads at or past what is written (" +
                                             text(written) + " bytes)"};
                // It may overlap what it writes: a run is written so.
                if (target)
                    for (std::uint64_t k = 0; k < length; ++k) target->push_back((*target)[cursor + k]);
            }
            cursor += length;
        }
        written += length;
        if (counts) ++counts->count[kind];
    }
    if (written != bps.target_size)
        return Damage{at, "the actions end with " + text(written) + " of the target's " + text(bps.target_size) +
                              " bytes written"};
    return std::nullopt;
}

}  // namespace

std::optional<Damage> read_bps(View p, Bps& bps) {
    if (p.size() < 4 || std::memcmp(p.data(), "BPS1", 4) != 0) return Damage{0, "no \"BPS1\" at the start"};
    if (p.size() < 4 + 3 + footer_size)
        return Damage{p.size(), "shorter than a BPS header and footer (" + text(p.size()) + " bytes)"};
    bps.end = p.size() - footer_size;
    std::size_t at = 4;
    std::uint64_t meta = 0;
    if (auto d = number(p, at, bps.end, "the source size", bps.source_size)) return d;
    if (auto d = number(p, at, bps.end, "the target size", bps.target_size)) return d;
    if (auto d = number(p, at, bps.end, "the metadata size", meta)) return d;
    if (meta > bps.end - at)
        return Damage{at, "metadata of " + text(meta) + " bytes, " + text(bps.end - at) + " left before the footer"};
    if (bps.source_size > size_limit)
        return Damage{4, "a source of " + text(bps.source_size) + " bytes, more than the " + text(size_limit) +
                             " that bytepatch holds"};
    if (bps.target_size > size_limit)
        return Damage{4, "a target of " + text(bps.target_size) + " bytes, more than the " + text(size_limit) +
                             " that bytepatch holds"};
    bps.metadata = at;
    bps.metadata_size = static_cast<std::size_t>(meta);
    bps.actions = at + bps.metadata_size;
    bps.source_crc = little(p, bps.end);
    bps.target_crc = little(p, bps.end + 4);
    bps.patch_crc = little(p, bps.end + 8);
    return std::nullopt;
}

std::uint32_t bps_patch_crc(View p) { return crc32(p.first(p.size() - 4)); }

std::optional<Damage> apply_bps(View p, const Bps& bps, Source source, Bytes& target) {
    target.clear();
    // Only reserved: pages a damaged patch never writes are never taken.
    target.reserve(static_cast<std::size_t>(bps.target_size));
    return walk(p, bps, &source, &target, nullptr);
}

std::optional<Damage> count_bps(View p, const Bps& bps, ActionCounts& counts) {
    return walk(p, bps, nullptr, nullptr, &counts);
}

}  // namespace bytepatch
