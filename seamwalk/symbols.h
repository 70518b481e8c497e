#pragma once

// Label names as emulators' debuggers keep them, read and written: Mesen's
// label files (.mlb), FCEUX's name lists (.nl, one per PRG bank and one for
// RAM), and plain lists of "name = $ADDR" equates, as ca65 and acme read
// them. A name is either of bytes of the game file (Mesen's NesPrgRom, an
// FCEUX bank) or of a CPU address.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/replacefile.h"
#include "seamwalk/syntax.h"

namespace seamwalk::symbols {

struct Symbol {
    // The game-file offset of the named byte, where the name is of the game
    // file's bytes; then `address` is where the CPU sees it, or 0 where the
    // form holds none (NesPrgRom).
    std::optional<std::uint32_t> offset;
    std::uint32_t address = 0;
    // A range names its first byte; the bytes after it are the name plus
    // an offset.
    std::uint32_t size = 1;
    // Empty for a comment alone (Mesen). Read, it lies in the file's text,
    // which is kept as long as the names are.
    std::string_view name;
    std::string comment;   // its lines joined by "\n"
    std::size_t line = 0;  // where it was read, and from which file; not compared
    std::string_view file = {};

    bool operator==(const Symbol& o) const {
        return offset == o.offset && address == o.address && size == o.size && name == o.name && comment == o.comment;
    }
};

// The byte a name is for, as one key: its offset, or, where it has none,
// its CPU address, which never meets an offset's key.
inline std::uint64_t place_key(std::optional<std::uint32_t> offset, std::uint32_t address) {
    return offset ? std::uint64_t{1} << 32 | *offset : std::uint64_t{address};
}
inline std::uint64_t place_key(const Symbol& s) { return place_key(s.offset, s.address); }

enum class Form { mlb, nl, plain };

// The form told by a file's name (.mlb; .nl, and so .ram.nl and .N.nl),
// else by its first line that holds anything: "Type:ADDR:..." or
// "$ADDR#...", else a plain list.
Form form_of(std::string_view path, std::string_view text);

// What the reading and writing need of the game file: where its PRG ROM
// begins (16 after an iNES header, 16 + 512 with a trainer; 0 for a PRG ROM
// alone or an FDS program file), whether it is an FDS program file,
// whose $6000-$DFFF is RAM, and its name as given, beside which FCEUX
// looks for its name lists (empty where not known).
struct GameFile {
    std::uint32_t prg_offset = 0;
    bool fds = false;
    std::string_view path = {};
};

// The PRG ROM's place from the first bytes of the game file (16 or fewer).
std::uint32_t prg_offset(const unsigned char* head, std::size_t count);

// The longest name taken: a source line holds a name whole.
inline constexpr std::size_t name_most = 128;

// Why `name` is no label for `syntax`'s assembler, or nothing when it is
// one: the characters [A-Za-z0-9_@], no leading digit; for ca65, acme and xa
// no mnemonic, for ca65 not a, x or y, and '@' for dasm alone (the others
// refuse it, or read it as a local name).
std::optional<std::string> name_fault(std::string_view name, const Syntax& syntax);

// A file, a line that is refused in it, and why.
struct Refusal {
    std::string file;
    std::size_t line;
    std::string reason;
    // "FILE:LINE: REASON"
    std::string message() const;
};

struct Read {
    std::vector<Symbol> symbols;  // in the file's order
    // Lines left out ("FILE:LINE: ..."), such as Mesen's other memory types.
    std::vector<std::string> notes;
    std::optional<Refusal> refusal;  // when set, `symbols` is to be dropped
};

// Reads the text of the file `path` (LF or CR LF), its form by form_of;
// the names read lie in `text`, which must outlive them. A
// name that is no label for `syntax`, a name given to two addresses or two
// names to one address, and a line that does not parse are refused.
Read read(std::string_view path, std::string_view text, const GameFile& game, const Syntax& syntax);

// Writes `symbols` to `path` in `form`, each file whole or not at all: for
// nl, `path` is PREFIX.nl, and PREFIX.ram.nl gets the CPU addresses below
// $8000, PREFIX.N.nl each 16 KiB PRG bank's names (N in hex). A name the
// form cannot hold (a CPU address from $8000 on in nl; in plain, a game-file
// byte is written at its CPU address) is told in `notes`, and so are the
// names FCEUX looks for, where PREFIX is not an iNES game file's. Gives 0,
// or the cause of the first failure.
int write(const std::string& path, Form form, const std::vector<Symbol>& symbols, const GameFile& game,
          std::vector<std::string>& notes);

// The same in two steps, for a caller that has more files to replace with
// these: the files' texts, then each written beside its file, then all
// replaced.
struct Output {
    std::string path;
    std::string text;  // with "\n", written as CR LF
};
std::vector<Output> outputs(const std::string& path, Form form, const std::vector<Symbol>& symbols,
                            const GameFile& game, std::vector<std::string>& notes);
class Pending {
public:
    // Gives 0, or the cause of the first failure; then none is replaced.
    int write(const std::vector<Output>& outputs);
    // After a failed write(): whether a file could not be opened, or its
    // text not written.
    bool open_failed() const { return open_failed_; }
    int commit();

private:
    std::vector<std::unique_ptr<kit::ReplaceFile>> targets_;
    bool open_failed_ = false;
};

}  // namespace seamwalk::symbols
