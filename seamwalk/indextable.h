#pragma once

// The index of a list's entry found by its key's hash, in one array with
// open addressing: a map of nodes would make an allocation per name, which
// with thousands of names cost more than all the rest of reading them.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace seamwalk {

class IndexTable {
public:
    static constexpr std::size_t none = SIZE_MAX;

    // The index held under `hash` for which `same(index)` holds, or none.
    template <class Same>
    std::size_t find(std::uint64_t hash, Same same) const {
        if (slots_.empty()) return none;
        const std::uint32_t high = high_of(hash);
        for (std::size_t at = place(high);; at = (at + 1) & mask()) {
            const Slot& s = slots_[at];
            if (s.index == empty) return none;
            if (s.high == high && same(s.index)) return s.index;
        }
    }

    // Holds `index` under `hash`: in place of `old`, where find() gave it,
    // else as one more.
    void put(std::uint64_t hash, std::size_t index, std::size_t old = none) {
        if (old == none && (held_ + 1) * 2 > slots_.size()) grow(held_ + 1);
        const std::uint32_t high = high_of(hash);
        const auto wanted = old == none ? empty : static_cast<std::uint32_t>(old);
        std::size_t at = place(high);
        while (!(slots_[at].index == wanted && (old == none || slots_[at].high == high))) at = (at + 1) & mask();
        if (old == none) ++held_;
        slots_[at] = {high, static_cast<std::uint32_t>(index)};
    }

    // Room for `count` entries in all, so that none of them grows it.
    void reserve(std::size_t count) {
        if (count * 2 > slots_.size()) grow(count);
    }

    // A key's hash where the key is a number: the high bits of a product
    // spread it over the table, whose place is taken from them.
    static std::uint64_t number_hash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15u; }

private:
    // The hash's high half, which places the slot and tells most keys
    // apart, and the index, of 32 bits each: a slot is 8 bytes, and a table
    // holds fewer than 2^31 entries (a file of names would be gigabytes).
    struct Slot {
        std::uint32_t high;
        std::uint32_t index;
    };
    static constexpr std::uint32_t empty = UINT32_MAX;
    static std::uint32_t high_of(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t place(std::uint32_t high) const { return high >> shift_; }
    // To the fewest slots, a power of two and at least 64, that hold
    // `count` entries at most half full: the place is the hash's top bits.
    void grow(std::size_t count) {
        std::vector<Slot> old = std::move(slots_);
        int bits = 6;
        while ((std::size_t{1} << bits) < count * 2) ++bits;
        shift_ = 32 - bits;
        slots_.assign(std::size_t{1} << bits, Slot{0, empty});
        for (const Slot& s : old) {
            if (s.index == empty) continue;
            std::size_t at = place(s.high);
            while (slots_[at].index != empty) at = (at + 1) & mask();
            slots_[at] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t held_ = 0;
    int shift_ = 32;
};

}  // namespace seamwalk
