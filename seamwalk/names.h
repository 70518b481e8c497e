#pragma once

// The names the source gives besides the labels Lxxxx, from any source of
// names, each with a rank: where two sources name the same thing, the
// better rank's name is kept. Two kinds:
// - an item's name (ItemNames, one set per 64 KiB piece, by the item's
//   place): its label line, and every operand or word that refers to it,
//   use it in place of its Lxxxx;
// - an equate (Equates, for the whole run): a fixed address, defined at the
//   top, used by every operand that names it and has no label of its own.
// Such names are rare, so the line writer's hot path only tests a bit for
// them and leaves the rest to a cold path. A further source of names gives
// its names with a rank of its own here; nothing else changes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seamwalk/hardware.h"
#include "seamwalk/item.h"
#include "seamwalk/opcodes.h"
#include "seamwalk/syntax.h"

namespace seamwalk {

// How an instruction uses the address it names, by opcode.
enum class Access : std::uint8_t { read, write, call };

// From the opcode table: JSR and JMP call; an instruction writes where its
// mnemonic's absolute form keeps its number by the label column (a store, a
// read-modify-write), which holds for its other modes too; the others read.
inline constexpr std::array<Access, 256> accesses = [] {
    // The writers' mnemonics found first: a look at every row for each row
    // took more steps than clang lets a constant take.
    std::array<std::string_view, 256> writers{};
    std::size_t count = 0;
    for (const Op& op : opcodes)
        if (op.mode == Mode::absolute && op.label == Label::number) writers[count++] = op.mnemonic;
    std::array<Access, 256> a{};
    for (std::size_t i = 0; i < opcodes.size(); ++i) {
        const Op& op = opcodes[i];
        if (op.mode == Mode::jump || op.mnemonic == "JSR") a[i] = Access::call;
        for (std::size_t w = 0; w < count && a[i] == Access::read; ++w)
            if (op.mnemonic == writers[w]) a[i] = Access::write;
    }
    return a;
}();

// The better rank is the smaller: a user's own names first, then the
// machine's, then the entry points the vectors give.
enum class Rank : std::uint8_t { user, hardware, entry_point };

class ItemNames {
public:
    void clear();
    // Names the item that starts at `place` `name`, unless it has a name of
    // a better rank; `comment` goes on its label line.
    void give(std::size_t place, std::string name, Rank rank, std::string comment = {});
    bool named(std::size_t place) const { return (bits_[place / 64] >> (place % 64) & 1) != 0; }
    bool empty() const { return entries_.empty(); }
    // The name of a named item.
    std::string_view find(std::size_t place) const;
    // Its name and its comment (lines joined by "\n", or empty), by one
    // look.
    struct Named {
        std::string_view name, comment;
    };
    Named find_with_comment(std::size_t place) const;

private:
    struct Entry {
        std::size_t place;
        std::string name;
        Rank rank;
        std::string comment;
    };
    const Entry* entry(std::size_t place) const;
    std::array<std::uint64_t, piece_size / 64 + 1> bits_{};
    std::vector<Entry> entries_;  // by place, for a user's thousands
};

class Equates {
public:
    // Names the `span` addresses from `address` on (the first the name, the
    // others the name plus how far), for any operand or for JSR's and JMP's
    // only, unless an address has a name of a better rank. A write takes
    // `stored` in place of `name`, where it is given.
    void give(std::uint16_t address, std::uint8_t span, Use use, std::string_view name, Rank rank,
              std::string_view comment = {}, std::string_view stored = {});
    void give(const Hardware& machine);
    bool empty() const { return entries_.empty(); }
    // A bit per address that has a name, for the hot path.
    const std::uint64_t* bits() const { return bits_.data(); }
    // The operand text of `address` for an instruction that uses it so, or
    // empty; valid until the next give().
    std::string_view operand(std::uint16_t address, Access access) const {
        if (slots_.empty()) make_texts();
        const std::uint32_t slot = slots_[std::size_t{page_of_[address >> 8]} * 256 + (address & 0xFF)];
        if (slot == 0) return {};
        // A name that writes take apart has their text next.
        const Text& read = texts_[slot - 1u];
        const Text& t = texts_[slot - 1u + (read.stored_next && access == Access::write)];
        if (t.call_only && access != Access::call) return {};
        return std::string_view(text_).substr(t.start, t.length);
    }
    // The bytes that operand()'s buffer holds from any text's start on.
    static constexpr std::size_t text_room = 16;
    // Their definitions, in the syntax's letters, a line each, and each
    // comment after its syntax's `comment_mark`.
    std::string definitions(Letters letters, char comment_mark = ';') const;
    // Calls f(address, span, name, comment) for each, by address; a name
    // that writes take apart is given by its reads' name, as a debugger
    // holds one name an address.
    template <typename F>
    void each(F f) const {
        for (const Entry& e : entries_) f(e.address, e.span, std::string_view(e.name), std::string_view(e.comment));
    }

private:
    struct Entry {
        std::uint16_t address;
        std::uint8_t span;
        Use use;
        std::string name;
        Rank rank;
        std::string comment;
        std::string stored;
    };
    std::array<std::uint64_t, 0x10000 / 64> bits_{};
    std::vector<Entry> entries_;  // by address
    // Each address's operand text, one more than its index in texts_, 0 for
    // none: made at the first look once the names are given, as a user's
    // thousands of RAM names are looked up by a good part of all operands,
    // which then copy a ready text. The slots lie in pages of 256
    // addresses, one for each page that holds a name and the first for all
    // others: a table of all 64 K took a quarter of the memory that the
    // walk may take.
    struct Text {
        std::uint32_t start;  // in text_
        std::uint32_t length;
        bool call_only;
        bool stored_next;  // the text of writes follows
    };
    void make_texts() const;
    mutable std::array<std::uint16_t, 256> page_of_{};
    mutable std::vector<std::uint32_t> slots_;
    mutable std::vector<Text> texts_;
    mutable std::string text_;
};

}  // namespace seamwalk
