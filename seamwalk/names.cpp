#include "seamwalk/names.h"

#include <algorithm>
#include <cstdio>

#include "common/hexpairs.h"

namespace seamwalk {

void ItemNames::clear() {
    for (const Entry& e : entries_) bits_[e.place / 64] = 0;
    entries_.clear();
}

void ItemNames::give(std::size_t place, std::string name, Rank rank) {
    for (Entry& e : entries_) {
        if (e.place != place) continue;
        if (rank < e.rank) e = {place, std::move(name), rank};
        return;
    }
    entries_.push_back({place, std::move(name), rank});
    bits_[place / 64] |= std::uint64_t{1} << (place % 64);
}

std::string_view ItemNames::find(std::size_t place) const {
    for (const Entry& e : entries_)
        if (e.place == place) return e.name;
    return {};
}

void Equates::give(std::uint16_t address, std::uint8_t span, Use use, std::string_view name, Rank rank) {
    // An address named already by a better or equal rank keeps its name.
    for (const Entry& e : entries_)
        if (address < e.address + e.span && e.address < address + span && e.rank <= rank) return;
    std::erase_if(entries_, [&](const Entry& e) { return address < e.address + e.span && e.address < address + span; });
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), address,
                                     [](const Entry& e, std::uint16_t a) { return e.address < a; });
    entries_.insert(at, {address, span, use, std::string(name), rank});
    bits_.fill(0);
    for (const Entry& e : entries_)
        for (std::uint32_t a = e.address; a < std::uint32_t{e.address} + e.span; ++a)
            bits_[a / 64] |= std::uint64_t{1} << (a % 64);
}

void Equates::give(const Hardware& machine) {
    for (const std::span<const FixedName> table : machine.names)
        for (const FixedName& n : table) give(n.address, n.span, n.use, n.name, Rank::hardware);
}

std::string Equates::operand(std::uint16_t address, bool call) const {
    for (const Entry& e : entries_) {
        if (address < e.address || address >= e.address + e.span) continue;
        if (e.use == Use::call && !call) return {};
        if (address == e.address) return e.name;
        char offset[8];
        std::snprintf(offset, sizeof offset, "+%u", static_cast<unsigned>(address - e.address));
        return e.name + offset;
    }
    return {};
}

std::string Equates::definitions(Letters letters) const {
    std::string lines;
    const kit::HexPairs& pairs = letters == Letters::small ? kit::lower_hex : kit::upper_hex;
    for (const Entry& e : entries_) {
        char digits[4];
        kit::put_hex_pair(kit::put_hex_pair(digits, static_cast<std::uint8_t>(e.address >> 8), pairs),
                          static_cast<std::uint8_t>(e.address), pairs);
        lines += e.name + " = $" + std::string(digits, 4) + "\n";
    }
    return lines;
}

}  // namespace seamwalk
