#pragma once

// The two patch formats as bytes in and bytes out, with no files: reading a
// patch (every damage found with its offset), applying it, and making one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bytepatch {

using Bytes = std::vector<unsigned char>;
using View = std::span<const unsigned char>;

// The largest source or target the kit holds: a patch that claims more is
// refused before memory is taken for it.
inline constexpr std::uint64_t size_limit = std::uint64_t(1) << 30;

// IPS offsets have 24 bits.
inline constexpr std::uint64_t ips_limit = std::uint64_t(1) << 24;
// A record there reads as "EOF".
inline constexpr std::uint32_t ips_eof_offset = 0x454F46;

// Where a patch is damaged and how.
struct Damage {
    std::uint64_t offset = 0;
    std::string what;
};

std::uint32_t crc32(View bytes, std::uint32_t crc = 0);

enum class Format { ips, bps };
// By the patch's first bytes.
std::optional<Format> format_of(View patch);

// ---- IPS
struct IpsRecord {
    std::uint32_t offset;
    std::uint32_t size;
    std::size_t data;  // where its bytes start in the patch; unused for RLE
    bool rle;
    unsigned char value;  // RLE
};
struct Ips {
    std::vector<IpsRecord> records;
    std::optional<std::uint32_t> truncation;
    std::size_t ignored = 0;  // bytes after "EOF" past a truncation size, which appliers skip
};
std::optional<Damage> read_ips(View patch, Ips& ips);
Bytes apply_ips(View patch, const Ips& ips, View source);

// The smallest IPS the format allows of the pair; nothing when the target
// cannot be described (longer than 16 MiB).
std::optional<Bytes> make_ips(View source, View target);

// ---- BPS
struct Bps {
    std::uint64_t source_size = 0, target_size = 0;
    std::size_t metadata = 0, metadata_size = 0;  // offset and length in the patch
    std::size_t actions = 0;                      // the first action
    std::size_t end = 0;                          // the footer
    std::uint32_t source_crc = 0, target_crc = 0, patch_crc = 0;
};
// The header and footer; the actions are read as they are applied.
std::optional<Damage> read_bps(View patch, Bps& bps);
// The patch's own CRC32, over every byte before its last 4.
std::uint32_t bps_patch_crc(View patch);

// The source as one or two spans: a header put in front needs no copy.
struct Source {
    View head, body;
    std::uint64_t size() const { return head.size() + body.size(); }
};

// How many of each action (SourceRead, TargetRead, SourceCopy, TargetCopy).
struct ActionCounts {
    std::uint64_t count[4] = {};
};
// Runs the actions into `target`, which ends exactly target_size long.
std::optional<Damage> apply_bps(View patch, const Bps& bps, Source source, Bytes& target);
// Walks the actions without applying them, bounds as for apply_bps.
std::optional<Damage> count_bps(View patch, const Bps& bps, ActionCounts& counts);

// A delta BPS of the pair, with `metadata` stored: the source's bytes and
// then the target's, in one buffer, as the suffix array is made over both.
Bytes make_bps(View both, std::size_t source_size, View metadata);

}  // namespace bytepatch
