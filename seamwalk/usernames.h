#pragma once

// The names of --symbols on the walk, and the walk's labels for
// --write-symbols. Each name read is placed once the walked range is known:
// inside it, it names the item that starts at its byte, in place of the
// item's Lxxxx; outside it, it becomes an equate at the top.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seamwalk/indextable.h"
#include "seamwalk/labelmarks.h"
#include "seamwalk/names.h"
#include "seamwalk/symbols.h"

namespace seamwalk {

class NoteLines;

// The names of all the files, in the order of the command line: a later
// file's name replaces an earlier file's for the same byte or of the same
// name, with a note naming both.
class NameFiles {
public:
    // The file that `read`'s names were read from is held as it is given,
    // and must last as long as the names.
    void add(symbols::Read read, std::vector<std::string>& notes);
    std::vector<symbols::Symbol> take();

private:
    // Marks the earlier files' names that held_[index], the last one kept,
    // replaces, with a note for each, and indexes it.
    void clash(std::size_t index, NoteLines& lines);

    std::vector<symbols::Symbol> held_;
    std::vector<bool> gone_;
    // The indices in held_, by place and by name, once a second file comes.
    IndexTable places_;
    IndexTable names_;
    bool indexed_ = false;
};

// Where the walk lies: the game file's `count` bytes from offset
// `game_start` on, seen from `org`.
struct WalkedRange {
    std::uint32_t game_start;
    std::uint32_t count;
    std::uint32_t org;
    // The syntax cuts the source into 64 KiB pieces, whose labels carry the
    // piece's number.
    bool pieces;
};

class UserNames {
public:
    // Places `names`: those outside the range go to `equates` now, the
    // others wait for their pieces. Notes of names left out go to `notes`.
    UserNames(std::vector<symbols::Symbol> names, const WalkedRange& range, Equates& equates,
              std::vector<std::string>& notes);

    // Before a piece's marks are finished, the `walked` bytes from `address`
    // on in it being marked: names the items its names fall on, each with a
    // label line of its own.
    void give(LabelMarks& marks, std::uint32_t address, std::size_t walked);
    // Once they are finished, with `keep`: takes the piece's labels, for
    // --write-symbols.
    void take(const LabelMarks& marks, std::uint32_t address, std::size_t walked);
    // A label given to the item at `address` after its piece was taken.
    void take_one(const LabelMarks& marks, std::uint32_t address);

    // After the walk: notes of the names that fell on no item's start.
    void finish(std::vector<std::string>& notes) const;

    // The walk's labels and `equates`, as symbols of the game file: offsets
    // of it, or, with `cpu`, CPU addresses (an FDS program file, loaded in
    // RAM). Their names lie in these and in `equates`, until either changes.
    std::vector<symbols::Symbol> labels(const Equates& equates, bool cpu) const;

    bool keep = false;

private:
    struct Item {
        std::uint32_t address;  // in the walked range
        std::size_t named;      // its index in names_
    };
    struct Label {
        std::uint32_t address;
        std::string name;
        std::string comment;
    };
    std::vector<symbols::Symbol> names_;
    std::vector<Item> items_;  // by address
    std::vector<bool> given_;
    std::vector<Label> labels_;
    WalkedRange range_;
};

}  // namespace seamwalk
