// A delta BPS: for each place in the target, the longest matches in the
// source and in the target written so far, found in one suffix array over
// both, and the action that costs fewest bytes.

#include <divsufsort.h>

#include <algorithm>
#include <cstring>

#include "bytepatch/patch.h"

namespace bytepatch {

namespace {

void put_number(Bytes& out, std::uint64_t v) {
    for (;;) {
        const auto x = static_cast<unsigned char>(v & 0x7F);
        v >>= 7;
        if (v == 0) {
            out.push_back(x | 0x80);
            return;
        }
        out.push_back(x);
        --v;
    }
}

std::uint64_t number_size(std::uint64_t v) {
    std::uint64_t n = 1;
    while (v >>= 7) {
        --v;
        ++n;
    }
    return n;
}

void put_little(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// How many bytes from a and b are alike, at most `most`.
std::size_t common(const unsigned char* a, const unsigned char* b, std::size_t most) {
    std::size_t n = 0;
    while (n + 8 <= most) {
        std::uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) break;
        n += 8;
    }
    while (n < most && a[n] == b[n]) ++n;
    return n;
}

enum Kind : unsigned { source_read = 0, target_read = 1, source_copy = 2, target_copy = 3 };

std::uint64_t offset_code(std::uint64_t from, std::uint64_t cursor) {
    return from >= cursor ? (from - cursor) << 1 : (cursor - from) << 1 | 1;
}

struct Match {
    Kind kind = target_read;
    std::size_t from = 0;
    std::size_t length = 0;
    std::int64_t gain = 0;  // bytes saved against the literal bytes
};

// Neighbours in the suffix array looked at on each side: the nearest hold
// the longest matches, and a few more find one that is allowed or cheaper.
constexpr int neighbours = 24;
// A source read this long is taken without a search.
constexpr std::size_t long_read = 64;

class Maker {
public:
    Maker(View both, std::size_t source_size) : s_(source_size), t_(both.size() - source_size), all_(both) {
        if (!all_.empty()) {
            sa_.resize(all_.size());
            divsufsort(all_.data(), sa_.data(), static_cast<saidx_t>(all_.size()));
        }
    }

    Bytes make(View metadata, std::uint32_t source_crc, std::uint32_t target_crc) {
        Bytes out{'B', 'P', 'S', '1'};
        put_number(out, s_);
        put_number(out, t_);
        put_number(out, metadata.size());
        out.insert(out.end(), metadata.begin(), metadata.end());
        std::size_t p = 0, literal = 0;
        auto flush = [&] {
            if (literal == 0) return;
            put_number(out, (literal - 1) << 2 | target_read);
            out.insert(out.end(), all_.begin() + static_cast<std::ptrdiff_t>(s_ + p - literal),
                       all_.begin() + static_cast<std::ptrdiff_t>(s_ + p));
            literal = 0;
        };
        while (p < t_) {
            Match m = best(p);
            // Breaking a run of literal bytes costs its header again.
            if (m.gain <= (literal > 0 ? 1 : 0)) {
                ++literal;
                ++p;
                continue;
            }
            flush();
            put_number(out, (m.length - 1) << 2 | m.kind);
            if (m.kind == source_copy) {
                put_number(out, offset_code(m.from, source_at_));
                source_at_ = m.from + m.length;
            } else if (m.kind == target_copy) {
                put_number(out, offset_code(m.from, target_at_));
                target_at_ = m.from + m.length;
            }
            p += m.length;
        }
        flush();
        put_little(out, source_crc);
        put_little(out, target_crc);
        put_little(out, crc32(out));
        return out;
    }

private:
    std::int64_t gain(Kind kind, std::size_t from, std::size_t length) const {
        std::uint64_t cost = number_size((length - 1) << 2);
        if (kind == source_copy) cost += number_size(offset_code(from, source_at_));
        if (kind == target_copy) cost += number_size(offset_code(from, target_at_));
        return static_cast<std::int64_t>(length) - static_cast<std::int64_t>(cost);
    }

    void consider(Match& m, Kind kind, std::size_t from, std::size_t length) const {
        if (length == 0) return;
        const std::int64_t g = gain(kind, from, length);
        if (g > m.gain) m = {kind, from, length, g};
    }

    // The suffix array's place of the target's suffix at p.
    std::size_t rank(std::size_t p) const {
        const std::size_t at = s_ + p;
        const unsigned char* key = all_.data() + at;
        const std::size_t key_size = all_.size() - at;
        std::size_t low = 0, high = sa_.size();
        while (low < high) {
            const std::size_t mid = low + (high - low) / 2;
            const auto other = static_cast<std::size_t>(sa_[mid]);
            if (other == at) return mid;
            const std::size_t other_size = all_.size() - other;
            const std::size_t n = common(all_.data() + other, key, std::min(other_size, key_size));
            const bool less = n == other_size || (n < key_size && all_[other + n] < key[n]);
            if (less)
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    }

    Match best(std::size_t p) const {
        Match m;
        const unsigned char* here = all_.data() + s_ + p;
        const std::size_t left = t_ - p;
        if (p < s_) {
            const std::size_t n = common(all_.data() + p, here, std::min(left, s_ - p));
            consider(m, source_read, p, n);
            if (n >= long_read) return m;
        }
        const std::size_t r = rank(p);
        for (int step : {-1, 1}) {
            std::size_t reach = left;  // the match along this side only shrinks
            std::size_t j = r;
            for (int k = 0; k < neighbours; ++k) {
                if (step < 0 ? j == 0 : j + 1 >= sa_.size()) break;
                j = step < 0 ? j - 1 : j + 1;
                const auto other = static_cast<std::size_t>(sa_[j]);
                reach = common(all_.data() + other, here, std::min(reach, all_.size() - other));
                if (reach == 0 || static_cast<std::int64_t>(reach) <= m.gain) break;
                if (other < s_) {
                    const std::size_t n = std::min(reach, s_ - other);
                    consider(m, other == p ? source_read : source_copy, other, n);
                } else if (other - s_ < p) {
                    consider(m, target_copy, other - s_, reach);
                }
            }
        }
        return m;
    }

    std::size_t s_, t_;
    View all_;
    std::vector<saidx_t> sa_;
    std::size_t source_at_ = 0, target_at_ = 0;
};

}  // namespace

Bytes make_bps(View both, std::size_t source_size, View metadata) {
    const std::uint32_t source_crc = crc32(both.first(source_size)), target_crc = crc32(both.subspan(source_size));
    Maker maker(both, source_size);
    return maker.make(metadata, source_crc, target_crc);
}

}  // namespace bytepatch
