// IPS: "PATCH", records of a 3-byte offset, a 2-byte size and the bytes (a
// size of 0: a 2-byte count and one byte to repeat), "EOF", and the size to
// cut the output to, where there is one.

#include <algorithm>
#include <cstring>
#include <deque>

#include "bytepatch/patch.h"

namespace bytepatch {

namespace {

constexpr std::uint32_t most_per_record = 0xFFFF;
constexpr std::uint32_t record_cost = 5;  // offset and size
constexpr std::uint32_t rle_cost = 8;     // offset, 0, count and the byte

std::uint32_t big(View p, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[at + static_cast<std::size_t>(i)];
    return v;
}

void put_big(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

std::optional<Damage> read_ips(View p, Ips& ips) {
    if (p.size() < 5 || std::memcmp(p.data(), "PATCH", 5) != 0) return Damage{0, "no \"PATCH\" at the start"};
    std::size_t at = 5;
    const std::size_t n = p.size();
    for (;;) {
        if (n - at < 3) return Damage{at, "the patch ends before \"EOF\""};
        if (std::memcmp(p.data() + at, "EOF", 3) == 0) break;
        if (n - at < 5) return Damage{at, "a record's offset and size cut short"};
        IpsRecord r{big(p, at, 3), big(p, at + 3, 2), at + 5, false, 0};
        if (r.size != 0) {
            if (n - at - 5 < r.size)
                return Damage{at, "a record of " + std::to_string(r.size) + " bytes cut short (" +
                                      std::to_string(n - at - 5) + " there)"};
            at += 5 + r.size;
        } else {
            if (n - at < 8) return Damage{at, "an RLE record cut short"};
            r.rle = true;
            r.size = big(p, at + 5, 2);
            r.value = p[at + 7];
            if (r.size == 0) return Damage{at, "an RLE record of count 0"};
            at += 8;
        }
        ips.records.push_back(r);
    }
    at += 3;
    const std::size_t rest = n - at;
    if (rest == 3)
        ips.truncation = big(p, at, 3);
    else if (rest == 1 || rest == 2)
        return Damage{at, "a size to cut to of " + std::to_string(rest) + " bytes, not 3"};
    else
        ips.ignored = rest;
    return std::nullopt;
}

Bytes apply_ips(View p, const Ips& ips, View source) {
    Bytes out(source.begin(), source.end());
    for (const IpsRecord& r : ips.records) {
        const std::size_t end = std::size_t{r.offset} + r.size;
        // Past the end the file grows, the bytes between 00.
        if (end > out.size()) out.resize(end);
        if (r.rle)
            std::fill_n(out.begin() + r.offset, r.size, r.value);
        else
            std::copy_n(p.begin() + static_cast<std::ptrdiff_t>(r.data), r.size, out.begin() + r.offset);
    }
    if (ips.truncation && *ips.truncation < out.size()) out.resize(*ips.truncation);
    return out;
}

// The fewest bytes: every split of the target into records (bytes, or one
// value repeated) and bytes left alone is weighed, the unchanged ones free
// to leave or to cover, by a walk that keeps the cheapest way to cover all
// before each position.
std::optional<Bytes> make_ips(View source, View target) {
    const std::size_t n = target.size(), m = source.size();
    if (n > ips_limit || (n < m && n == ips_limit)) return std::nullopt;
    // Must position i be written? Past the source's end, 00 comes free
    // with a later record, but the last byte makes the file that long.
    auto needed = [&](std::size_t i) {
        if (i < m) return target[i] != source[i];
        return target[i] != 0 || i + 1 == n;
    };
    enum : std::uint32_t { skip = 0, bytes = 1, run = 2 };
    std::vector<std::uint32_t> cost(n + 1), how(n + 1);
    std::deque<std::uint32_t> bytes_from, run_from;  // starts, cheapest first
    cost[0] = 0;
    for (std::size_t j = 1; j <= n; ++j) {
        const auto i = static_cast<std::uint32_t>(j - 1);
        const auto low = j > most_per_record ? static_cast<std::uint32_t>(j - most_per_record) : 0u;
        if (i > 0 && target[i] != target[i - 1]) run_from.clear();
        // No record starts where its offset would read as "EOF".
        if (i != ips_eof_offset) {
            const auto key = [&](std::uint32_t s) { return std::int64_t{cost[s]} - s; };
            while (!bytes_from.empty() && key(bytes_from.back()) >= key(i)) bytes_from.pop_back();
            bytes_from.push_back(i);
            while (!run_from.empty() && cost[run_from.back()] >= cost[i]) run_from.pop_back();
            run_from.push_back(i);
        }
        while (!bytes_from.empty() && bytes_from.front() < low) bytes_from.pop_front();
        while (!run_from.empty() && run_from.front() < low) run_from.pop_front();
        std::uint32_t best = UINT32_MAX, way = skip;
        if (!needed(i)) best = cost[i];
        if (!bytes_from.empty()) {
            const std::uint32_t s = bytes_from.front();
            const std::uint32_t c = cost[s] + record_cost + static_cast<std::uint32_t>(j - s);
            if (c < best) best = c, way = bytes | s << 2;
        }
        if (!run_from.empty()) {
            const std::uint32_t s = run_from.front();
            const std::uint32_t c = cost[s] + rle_cost;
            if (c < best) best = c, way = run | s << 2;
        }
        cost[j] = best;
        how[j] = way;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> records;  // start, end with the way
    for (std::size_t j = n; j > 0;) {
        const std::uint32_t way = how[j];
        if ((way & 3) == skip) {
            --j;
            continue;
        }
        records.push_back({way, static_cast<std::uint32_t>(j)});
        j = way >> 2;
    }
    std::reverse(records.begin(), records.end());
    Bytes out{'P', 'A', 'T', 'C', 'H'};
    out.reserve(5 + cost[n] + 6);
    for (const auto& [way, end] : records) {
        const std::uint32_t start = way >> 2;
        put_big(out, start, 3);
        if ((way & 3) == run) {
            put_big(out, 0, 2);
            put_big(out, end - start, 2);
            out.push_back(target[start]);
        } else {
            put_big(out, end - start, 2);
            out.insert(out.end(), target.begin() + start, target.begin() + end);
        }
    }
    out.insert(out.end(), {'E', 'O', 'F'});
    if (n < m) put_big(out, static_cast<std::uint32_t>(n), 3);
    return out;
}

}  // namespace bytepatch
