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
        for (std::size_t at = place(hash);; at = (at + 1) & mask()) {
            const Slot& s = slots_[at];
            if (s.index == none) return none;
            if (s.hash == hash && same(s.index)) return s.index;
        }
    }

    // Holds `index` under `hash`: in place of `old`, where find() gave it,
    // else as one more.
    void put(std::uint64_t hash, std::size_t index, std::size_t old = none) {
        if (old == none && (held_ + 1) * 2 > slots_.size()) grow();
        for (std::size_t at = place(hash);; at = (at + 1) & mask()) {
            Slot& s = slots_[at];
            if (old != none ? s.index == old && s.hash == hash : s.index == none) {
                if (s.index == none) ++held_;
                s = {hash, index};
                return;
            }
        }
    }

    // Room for `count` entries in all, so that none of them grows it.
    void reserve(std::size_t count) {
        while (count * 2 > slots_.size()) grow();
    }

    // A key's hash where the key is a number: the high bits of a product
    // spread it over the table, whose place is taken from them.
    static std::uint64_t number_hash(std::uint64_t key) { return key * 0x9E3779B97F4A7C15u; }

private:
    struct Slot {
        std::uint64_t hash;
        std::size_t index;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t place(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        // 64 slots at first, the place six bits of the hash; then twice as
        // many, a bit more.
        shift_ = old.empty() ? 64 - 6 : shift_ - 1;
        slots_.assign(std::size_t{1} << (64 - shift_), Slot{0, none});
        held_ = 0;
        for (const Slot& s : old)
            if (s.index != none) put(s.hash, s.index);
    }

    std::vector<Slot> slots_;
    std::size_t held_ = 0;
    int shift_ = 64;
};

}  // namespace seamwalk
