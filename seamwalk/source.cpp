#include "seamwalk/source.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/failure.h"
#include "common/openfile.h"
#include "seamwalk/hexfmt.h"
#include "seamwalk/lineparts.h"
#include "seamwalk/walk.h"

namespace seamwalk {

namespace {

// Addresses are 16 bits wide for every assembler: the source is cut into
// pieces of 64 KiB, each under an origin of its own, and an address is
// read in the piece it stands in.
constexpr std::uint32_t piece(std::uint32_t address) { return address & 0xFFFF0000u; }

std::string lowered(std::string_view text, Letters letters) {
    std::string s(text);
    if (letters == Letters::small) lower(s.data(), s.size());
    return s;
}

constexpr bool is_store(std::string_view mnemonic) {
    // Stores, and the read-modify-write instructions, write into the
    // address: a mapper register keeps its number.
    for (std::string_view s : {"STA", "STX", "STY", "ASL", "LSR", "ROL", "ROR", "INC", "DEC"})
        if (mnemonic == s) return true;
    return false;
}

constexpr bool is_absolute(Mode mode) {
    return mode == Mode::absolute || mode == Mode::absolute_x || mode == Mode::absolute_y;
}

// A jump, a call or a read: its absolute operand may be a target.
constexpr bool refers_absolute(const Op& op) {
    return op.mode == Mode::jump || op.mode == Mode::jump_indirect || (is_absolute(op.mode) && !is_store(op.mnemonic));
}

// A short text held for a copy of fixed size, which the hot loop makes
// instead of one of the text's own length.
template <std::size_t size>
struct Text {
    char bytes[size] = {};
    std::size_t length = 0;
    Text() = default;
    explicit Text(std::string_view s) : length(std::min(s.size(), sizeof bytes)) {
        std::memcpy(bytes, s.data(), length);
    }
};

// Beside the plain texts' own put.
using seamwalk::put;

template <std::size_t size>
char* put(char* p, const Text<size>& t) {
    std::memcpy(p, t.bytes, sizeof t.bytes);
    return p + t.length;
}

// Up to eight bytes of a line held as a number, the first byte lowest, so
// that it is put together in a register and stored at once.
constexpr std::uint64_t text_word(std::string_view s) {
    std::uint64_t w = 0;
    for (std::size_t i = 0; i < s.size() && i < 8; ++i) w |= std::uint64_t{static_cast<unsigned char>(s[i])} << (8 * i);
    return w;
}

inline void store_word(char* p, std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    std::memcpy(p, &w, sizeof w);
}

// The two digits of `byte` as a text word.
inline std::uint64_t digit_pair(const kit::HexPairs& pairs, unsigned byte) {
    const std::uint64_t v = pairs[byte & 255];
    if constexpr (std::endian::native == std::endian::little)
        return v;
    else
        return v >> 8 | (v & 255) << 8;
}

// One opcode's text around its operand, in the dialect's letters.
struct Piece {
    // The mnemonic, and a blank and the opening when there is an operand.
    Text<16> head;
    // The line's tab and the head; then the same with the mark that keeps
    // the operand absolute. Indexed by whether the mark is wanted, not
    // picked by "?:", which the compiler made a branch of, guessed wrong as
    // often as the operands change. Then the tail with the line break and
    // the blank line after a run's end, as a text word: each goes out in one
    // store, since the stores of an item, not its sums, set the pace.
    Text<16> lines[2];
    std::uint64_t tail_word;
    std::uint32_t tail_length;
    std::uint32_t drop;        // the bits of a byte operand's high digits, shifted out of four
    std::uint32_t value_mask;  // of the operand's two bytes, those it has
    Operand operand;
    bool forceable;        // an absolute mode that has a zero-page twin in some mnemonic
    bool refers;           // a jump, a call, a branch or a read: its address may be a target
    bool invalid;          // outside the instruction set: a data byte
    std::uint32_t number;  // the operand's room as a number, its "$" included
};

struct Table {
    std::array<Piece, 256> ops;
    std::string origin, reorigin, start, end;
    Text<16> origin_end, label_end;
    Text<16> data[2];        // the byte directive, then the word's
    Text<16> data_lines[2];  // the same after the tab, up to the "$"
    const kit::HexPairs* pairs;
};

Table make_table(const Dialect& d) {
    Table t;
    for (std::size_t i = 0; i < 256; ++i) {
        const Op& op = opcodes[i];
        const Form f = form(op.mode);
        Piece& p = t.ops[i];
        std::string open(f.head);
        // The forms' heads carry the "$" of a number; labels go without it.
        if (!open.empty() && open.back() == '$') open.pop_back();
        std::string after = open.substr(std::min<std::size_t>(1, open.size()));
        std::string head = std::string(op.mnemonic) + open;
        std::string forced = std::string(op.mnemonic) + std::string(d.mnemonic_mark) + (open.empty() ? "" : " ") +
                             after + std::string(d.operand_mark);
        std::string tail(f.tail);
        if (!tail.empty() && tail.back() == '\n') tail.pop_back();
        if (d.letters == Letters::small) {
            lower(head.data(), head.size());
            lower(forced.data(), forced.size());
            lower(tail.data(), tail.size());
        }
        p.head = Text<16>(head);
        p.lines[0] = Text<16>("\t" + head);
        p.lines[1] = Text<16>("\t" + forced);
        p.operand = f.operand;
        p.forceable = is_absolute(op.mode);
        p.refers = f.operand == Operand::target || refers_absolute(op);
        p.invalid = op.mode == Mode::invalid;
        const std::uint32_t digits = f.operand == Operand::byte ? 2 : f.operand == Operand::none ? 0 : 4;
        p.number = digits == 0 ? 0 : 1 + digits;
        // A blank line after the end of a run.
        const bool ends_run = op.mode == Mode::ret || op.mode == Mode::jump || op.mode == Mode::jump_indirect;
        const std::string ending = tail + (ends_run ? "\r\n\r\n" : "\r\n");
        p.tail_word = text_word(ending);
        p.tail_length = static_cast<std::uint32_t>(ending.size());
        p.drop = digits == 2 ? 16 : 0;
        p.value_mask = f.operand == Operand::byte ? 0xFF : f.operand == Operand::word ? 0xFFFF : 0;
    }
    t.origin = lowered(d.origin, d.letters);
    // Written as it stands in the hot loop, so with its CR LF in place.
    t.reorigin.clear();
    for (char c : lowered(d.reorigin, d.letters)) {
        if (c == '\n') t.reorigin += '\r';
        t.reorigin += c;
    }
    t.origin_end = Text<16>(lowered(d.origin_end, d.letters));
    t.start = lowered(d.start, d.letters);
    t.end = lowered(d.end, d.letters);
    t.data[0] = Text<16>(lowered(d.byte, d.letters));
    t.data[1] = Text<16>(lowered(d.word, d.letters));
    for (std::size_t i = 0; i < 2; ++i)
        t.data_lines[i] = Text<16>("\t" + std::string(t.data[i].bytes, t.data[i].length) + " $");
    t.label_end = Text<16>(d.label_end);
    t.pairs = d.letters == Letters::small ? &kit::lower_hex : &kit::upper_hex;
    return t;
}

// One bit per walked byte.
class Bits {
public:
    // Two words more than the size needs, for the looks past the last bit
    // that a word's neighbour takes, and one before the first, for the
    // look back from a bit that reads the eight bytes below it.
    explicit Bits(std::size_t size) : size_(size), words_((size + 63) / 64 + 3) {}
    std::size_t size() const { return size_; }
    void set(std::uint64_t i) { words()[i / 64] |= std::uint64_t{1} << (i % 64); }
    std::uint64_t* words() { return words_.data() + 1; }
    const std::uint64_t* words() const { return words_.data() + 1; }

private:
    std::size_t size_;
    std::vector<std::uint64_t> words_;
};

// Turns the marks of the targets into marks of the items that hold one, a
// word at a time: an item starting at a byte holds the target there, at the
// byte after it when that starts no item, and at the one after that when
// neither does. The second walk then finds the next item with a label line
// in these marks, not in its bytes. This turns the words from `from` up to
// `to`.
void label_words(Bits& targets, const Bits& starts, std::size_t from, std::size_t to) {
    std::uint64_t* t = targets.words();
    const std::uint64_t* s = starts.words();
    // Each word is worked out from itself and the next, which is still as
    // the first walk left it.
    for (std::size_t i = from; i < to; ++i) {
        const std::uint64_t t1 = t[i] >> 1 | t[i + 1] << 63, t2 = t[i] >> 2 | t[i + 1] << 62;
        const std::uint64_t s1 = s[i] >> 1 | s[i + 1] << 63, s2 = s[i] >> 2 | s[i + 1] << 62;
        t[i] = s[i] & (t[i] | (t1 & ~s1) | (t2 & ~s1 & ~s2));
    }
}

// Turns the words from `from` on to the end of the walk. Targets at or past
// `walked`, where no item was taken whole, are dropped first.
void label_rest(Bits& targets, const Bits& starts, std::size_t from, std::uint64_t walked) {
    std::uint64_t* t = targets.words();
    const std::size_t words = static_cast<std::size_t>(walked / 64) + 1;
    t[words - 1] &= (std::uint64_t{1} << (walked % 64)) - 1;
    t[words] = 0;
    label_words(targets, starts, from, words);
}

// Inputs of the first walk's own, closed at the end.
struct Inputs {
    std::FILE* game = nullptr;
    std::FILE* cdl = nullptr;
    Inputs() = default;
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
    ~Inputs() {
        if (game) std::fclose(game);
        if (cdl) std::fclose(cdl);
    }
};

// The first walk's marks, and how far they hold. An instruction's targets
// lie in its own 64 KiB piece, and the item that holds one starts at most
// two bytes before it, so the marks of a piece hold once the walk has
// passed the piece after it: the second walk, which writes, can follow a
// piece behind the first, on a thread of its own.
class Marks {
public:
    explicit Marks(std::size_t room) : starts(room), targets(room) {}
    Bits starts, targets;

    struct State {
        std::uint64_t ready = 0;  // the marks below this offset hold
        bool done = false;
        std::uint64_t walked = 0;  // once done: the offset after the last whole item
        int error = 0;             // once done: the walk's read error, or 0
    };

    void advance(std::uint64_t ready) {
        {
            std::lock_guard lock(mutex_);
            state_.ready = ready;
        }
        changed_.notify_all();
    }
    void finish(std::uint64_t walked, int error) {
        {
            std::lock_guard lock(mutex_);
            state_.done = true;
            state_.walked = walked;
            state_.error = error;
        }
        changed_.notify_all();
    }
    State state() {
        std::lock_guard lock(mutex_);
        return state_;
    }
    // Waits until the marks below `need` hold or the walk is done.
    State wait(std::uint64_t need) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return state_.done || state_.ready >= need; });
        return state_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    State state_;
};

// The offset at which the piece of the item at `at` ends.
std::int64_t piece_end(std::uint32_t org, std::uint64_t at) {
    return static_cast<std::int64_t>(at) + 0x10000 - ((org + static_cast<std::uint32_t>(at)) & 0xFFFF);
}

// How far the marks must hold for the items of a piece that ends at `end`:
// a word past it, for the look back from a target at its end and for the
// words that are turned whole.
std::uint64_t marks_needed(std::int64_t end) { return static_cast<std::uint64_t>((end + 63) / 64 * 64 + 64); }

// The name a command in the head comment gives the source and its binary:
// the out-file as typed, with no byte that would end the comment line.
struct Names {
    std::string source, binary, object;
};

Names make_names(std::string_view out_name) {
    Names n;
    for (char c : out_name) n.source += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
    std::size_t slash = n.source.find_last_of("/\\");
    std::size_t dot = n.source.rfind('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot > slash + 1
                           ? n.source.substr(0, dot)
                           : n.source;
    n.binary = stem + (n.source == stem + ".bin" ? ".out" : ".bin");
    n.object = stem + ".o";
    return n;
}

std::string command_line(std::string_view command, const Names& names) {
    std::string s(command);
    for (auto [token, value] : {std::pair<std::string_view, const std::string&>{"{asm}", names.source},
                                {"{bin}", names.binary},
                                {"{obj}", names.object}}) {
        for (std::size_t at; (at = s.find(token)) != std::string::npos;) s.replace(at, token.size(), value);
    }
    return s;
}

// Positions an input at its start again; a start that cannot be reached
// means the start of the file, as in the first walk.
void rewind_to(std::FILE* file, std::int32_t start) {
    if (std::fseek(file, start, SEEK_SET) != 0) std::fseek(file, 0, SEEK_SET);
}

// What an item is, from its first byte and flag: its length and opcode.
struct Item {
    int first;
    int flag;
    std::size_t length;  // the bytes it takes, first included
};

// Each opcode's length as an item: a bad op takes its one byte.
constexpr std::array<std::uint8_t, 256> instruction_length = [] {
    std::array<std::uint8_t, 256> lengths{};
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = static_cast<std::uint8_t>(oplength[i] ? oplength[i] : 1);
    return lengths;
}();

// What the first walk needs of an item: its length, and whether its operand
// is a branch's displacement or an absolute address that may be a target.
enum class Refers : std::uint8_t { none, branch, absolute };

// By opcode, as an instruction.
constexpr std::array<Refers, 256> opcode_refers = [] {
    std::array<Refers, 256> all{};
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Op& op = opcodes[i];
        if (form(op.mode).operand == Operand::target) all[i] = Refers::branch;
        if (refers_absolute(op)) all[i] = Refers::absolute;
    }
    return all;
}();

// An item's length from its first byte and its flag. The test of the code
// bit is left to the compiler, which branches on it: the bit changes only
// between runs of code and data, and the guess spares each item's length
// the wait for its flag.
[[gnu::always_inline]] inline std::size_t item_length(unsigned first, unsigned flag) {
    return (flag & 0x01) ? instruction_length[first] : 1 + ((flag >> 7) & 1);
}

// The stretch of bytes whose targets are gathered before they are marked.
constexpr std::size_t stretch = 4096;

// The first walk's marks: where each item starts and which bytes are
// targets, in a loop that keeps what it needs in locals (figures:
// bench/README.md).
class Marker {
public:
    Marker(Bits& starts, Bits& targets, std::uint32_t org)
        : starts_(starts), targets_(targets), org_(org), room_(starts.size()) {}

    // Marks the items that start below `last` in `g` (the ROM's bytes, two
    // more than that held) and `c` (their flags), the first at offset `at`;
    // gives the offset past the last, from `g`.
    std::size_t mark(const unsigned char* g, const unsigned char* c, std::size_t last, std::uint64_t at) {
        std::uint64_t* const starts = starts_.words();
        std::uint32_t* const found = found_.data();
        const std::uint32_t org = org_;
        const std::uint64_t room = room_;
        std::size_t i = 0;
        while (i < last) {
            const std::size_t stop = std::min(last, i + stretch);
            // The targets gathered without a branch, since whether an item
            // refers changes too often for one to be guessed, and marked
            // after the stretch.
            std::size_t n = 0;
            while (i < stop) {
                const std::uint64_t offset = at + i;
                starts[offset / 64] |= std::uint64_t{1} << (offset % 64);
                const unsigned first = g[i], flag = c[i];
                // Data refers to nothing. The branch is guessed wrong only
                // between runs, and spares a data item all that follows.
                if ((flag & 0x01) == 0) {
                    i += 1 + ((flag >> 7) & 1);
                    continue;
                }
                const std::size_t length = instruction_length[first];
                const Refers refers = opcode_refers[first];
                const std::uint32_t address = org + static_cast<std::uint32_t>(offset);
                const std::uint32_t branch = address + static_cast<std::uint32_t>(length) +
                                             static_cast<std::uint32_t>(static_cast<std::int8_t>(g[i + 1]));
                const std::uint32_t absolute = piece(address) | static_cast<std::uint32_t>(g[i + 1] | g[i + 2] << 8);
                const bool is_branch = refers == Refers::branch;
                // Picked by a mask: the compiler made a branch of "?:".
                const std::uint32_t pick = 0u - static_cast<std::uint32_t>(is_branch);
                const std::uint32_t target = ((branch & pick) | (absolute & ~pick)) - org;
                found[n] = target;
                n += static_cast<std::size_t>((refers != Refers::none) &
                                              (!is_branch | (piece(branch) == piece(address))) & (target < room));
                i += length;
            }
            for (std::size_t k = 0; k < n; ++k) targets_.set(found[k]);
        }
        return i;
    }

private:
    Bits& starts_;
    Bits& targets_;
    std::uint32_t org_;
    std::uint64_t room_;
    std::array<std::uint32_t, stretch> found_{};
};

// Reads one item whole, a byte at a time, where the buffers no longer hold
// three bytes each; false when the input ran out first.
inline bool next_item(Walk& w, Item& item, std::uint8_t* rest) {
    item.first = w.game.get();
    if (item.first < 0) return false;
    item.flag = w.cdl.get();
    if (item.flag < 0) return false;
    ++w.counter;
    item.length = item_length(static_cast<unsigned>(item.first), static_cast<unsigned>(item.flag));
    rest[0] = rest[1] = 0;
    for (std::size_t i = 0; i + 1 < item.length; ++i) {
        const int b = w.game.get();
        if (b < 0 || !w.skip_flag()) return false;
        rest[i] = static_cast<std::uint8_t>(b);
        ++w.counter;
    }
    return true;
}

// The first walk, from where the inputs stand, over at most `count` bytes
// and no more than the maps hold, telling `marks` how far they hold as it
// goes. It ends early when `stop` is asked.
void first_walk(std::stop_token stop, std::FILE* game, std::FILE* cdl, std::uint32_t org, std::int64_t count,
                Marks& marks) {
    std::uint64_t walked = 0;  // the offset after the last whole item
    std::size_t turned = 0;    // the words of targets already turned into items' marks
    Walk w{ByteReader(game), ByteReader(cdl), org};
    Item item{};
    std::uint8_t rest[2];
    Marker marker(marks.starts, marks.targets, org);
    // The maps end where the ROM did when it was measured: a file that
    // grows, or one that has no size, gets labels only as far.
    const std::int64_t end = std::min<std::int64_t>(count, static_cast<std::int64_t>(marks.starts.size()));
    while (w.counter < end && !stop.stop_requested()) {
        // Straight from both buffers while they hold whole items.
        const std::size_t held = std::min(w.game.buffered(), w.cdl.buffered());
        if (held >= 3) {
            const unsigned char* g = w.game.view();
            const unsigned char* c = w.cdl.view();
            const auto at = static_cast<std::uint64_t>(w.counter);
            const std::size_t last = static_cast<std::size_t>(
                std::min<std::uint64_t>(held - 2, static_cast<std::uint64_t>(end - w.counter)));
            const std::size_t i = marker.mark(g, c, last, at);
            w.game.skip(i);
            w.cdl.skip(i);
            w.counter += static_cast<std::int64_t>(i);
            walked = static_cast<std::uint64_t>(w.counter);
            // The piece before the one before the walk's holds now.
            const std::int64_t before = piece_end(org, walked) - 2 * 0x10000;
            if (before > 0 && marks_needed(before) / 64 > turned) {
                const std::size_t ready = static_cast<std::size_t>(marks_needed(before) / 64);
                label_words(marks.targets, marks.starts, turned, ready);
                turned = ready;
                marks.advance(turned * std::uint64_t{64});
            }
            continue;
        }
        const auto at = static_cast<std::uint64_t>(w.counter);
        if (!next_item(w, item, rest)) break;
        const unsigned char g[3] = {static_cast<unsigned char>(item.first), rest[0], rest[1]};
        const unsigned char c[3] = {static_cast<unsigned char>(item.flag), 0, 0};
        marker.mark(g, c, 1, at);
        walked = static_cast<std::uint64_t>(w.counter);
    }
    const int error = w.read_error();
    if (error == 0) label_rest(marks.targets, marks.starts, turned, walked);
    marks.finish(walked, error);
}

// The address an instruction refers to, when it refers to one: a branch's
// target, or its absolute operand read in the instruction's piece.
[[gnu::always_inline]] inline bool reference(const Piece& p, std::uint32_t address, std::uint32_t next,
                                             const std::uint8_t* rest, std::uint32_t& target) {
    // Both are worked out and one picked, not branched to: the kind of
    // instruction changes too often for a branch to be guessed.
    const std::uint32_t branch = next + static_cast<std::uint32_t>(static_cast<std::int8_t>(rest[0]));
    const std::uint32_t absolute = piece(address) | static_cast<std::uint32_t>(rest[0] | rest[1] << 8);
    const bool is_branch = p.operand == Operand::target;
    target = is_branch ? branch : absolute;
    return p.refers & (!is_branch | (piece(branch) == piece(address)));
}

// A branch to another 64 KiB piece, or below 0: counted from the branch's
// own address, or, where the assembler takes no such target, its two bytes
// with the instruction in a comment.
[[gnu::cold]] char* far_branch(char* p, const Dialect& d, const Table& t, const Piece& op, int opcode,
                               std::uint8_t operand, std::uint32_t address, std::uint32_t target) {
    if (d.here.empty()) {
        p = put(p, t.data[0]);
        p = put(p, " $");
        p = put_hex_exact(p, static_cast<std::uint32_t>(opcode), 2, *t.pairs);
        p = put(p, ", $");
        p = put_hex_exact(p, operand, 2, *t.pairs);
        *p++ = '\t';
        *p++ = d.comment;
        *p++ = ' ';
        p = put(p, op.head);
        *p++ = '$';
        return put_hex(p, target & 0xFFFF, 4, *t.pairs);
    }
    const auto distance = static_cast<std::int32_t>(target - address);
    p = put(p, op.head);
    p = put(p, d.here);
    *p++ = distance < 0 ? '-' : '+';
    *p++ = '$';
    return put_hex_exact(p, static_cast<std::uint32_t>(distance < 0 ? -distance : distance), 2, *t.pairs);
}

// The texts of the labels in one piece, which differ in their low four
// digits only: "L" and the digits above those, as a text word of `shift`
// bits; after the four digits, the label line's end and CR LF.
struct LabelTexts {
    std::uint64_t head;
    std::uint32_t shift;
    std::uint64_t line_end;
    std::uint32_t line_length;
};

LabelTexts label_texts(const Table& t, std::uint32_t base) {
    std::string head = "L";
    if (base != 0) {
        char digits[16];
        head.append(digits, put_hex(digits, base >> 16, 1));
    }
    const std::string end = std::string(t.label_end.bytes, t.label_end.length) + "\r\n";
    return {text_word(head), static_cast<std::uint32_t>(8 * head.size()), text_word(end),
            static_cast<std::uint32_t>(head.size() + 4 + end.size())};
}

// Stores a label of the piece: its head, the low four digits of `address`,
// then `after` (up to four bytes). It stores 16 bytes.
inline void put_label_words(char* p, const LabelTexts& l, std::uint32_t address, std::uint64_t after) {
    const std::uint64_t rest =
        digit_pair(kit::upper_hex, address >> 8) | digit_pair(kit::upper_hex, address) << 16 | after << 32;
    // The head is at most five bytes, so the shift lies between 8 and 40.
    store_word(p, l.head | rest << l.shift);
    store_word(p + 8, rest >> (64 - l.shift));
}

// What the second walk needs besides the item: the tables, the maps, and
// the piece it is in. The maps' words and the digits are held as pointers
// of their own, which a copy of this in the hot loop keeps in registers:
// through the objects they would be read again after every stored byte.
struct Lines {
    const Dialect& d;
    const Table& t;
    const kit::HexPairs& pairs;
    const std::uint64_t* starts;
    const std::uint64_t* labelled;  // the items that hold a target
    std::uint32_t org;
    std::uint64_t walked;  // how far the marks hold: once the first walk is done, the offset after its last whole item
    std::uint32_t base;    // the piece of the last origin written
    std::FILE* console;
    LabelTexts labels;  // the piece's
};

void enter_piece(Lines& x, std::uint32_t base) {
    x.base = base;
    x.labels = label_texts(x.t, base);
}

// The room one item's lines take at most: an origin, a label and the line.
constexpr std::size_t line_room = 192;

// How far back from byte `o` the item that holds it starts, from the start
// marks: 0, 1 or 2. On a little-endian machine the marks of the eight bytes
// up to o's are read as one word, and the distance is its leading zeros.
inline std::uint64_t back_to_start(const std::uint64_t* starts, std::uint64_t o) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t window;
        std::memcpy(&window, reinterpret_cast<const unsigned char*>(starts) + o / 8 - 7, sizeof window);
        return static_cast<std::uint64_t>(std::countl_zero(window << (7 - o % 8) | 1));
    } else {
        // By arithmetic, not "?:", which the compiler may make branches of,
        // guessed wrong as often as the kind of instruction changes.
        const auto test = [starts](std::uint64_t i) -> std::uint64_t { return starts[i / 64] >> (i % 64) & 1; };
        const std::uint64_t at_start = test(o), second = test(o - (o != 0));
        return (1 - at_start) * (2 - second);
    }
}

// An origin line for the piece the item at `address` starts.
char* put_origin(const Table& t, char* p, std::uint32_t address) {
    p = put(p, t.reorigin);
    p = put_hex(p, address & 0xFFFF, 4, *t.pairs);
    return put_break(put(p, t.origin_end));
}

// An opcode outside the instruction set, which stays the byte it is, with
// a comment; rare enough to be a call of its own.
[[gnu::cold]] char* put_bad_op(const Lines& x, char* p, unsigned first, std::uint32_t address) {
    std::fprintf(x.console, "bad opcode at %X!\n", address);
    *p++ = '\t';
    p = put(p, x.t.data[0]);
    *p++ = ' ';
    *p++ = '$';
    p = kit::put_hex_pair(p, static_cast<std::uint8_t>(first), x.pairs);
    *p++ = '\t';
    *p++ = x.d.comment;
    p = put(p, " bad op");
    return put_break(put_break(p));
}

// The label line of the item at `address`.
char* put_label_line(const Lines& x, char* p, std::uint32_t address) {
    put_label_words(p, x.labels, address, x.labels.line_end);
    return p + x.labels.line_length;
}

// The first offset from `from` on, and below `to`, of an item that holds a
// target; `to` when there is none.
std::uint64_t next_labelled(const Lines& x, std::uint64_t from, std::uint64_t to) {
    const std::uint64_t end = std::min(to, x.walked);
    if (from >= end) return to;
    std::uint64_t k = from / 64;
    std::uint64_t w = x.labelled[k] & (~std::uint64_t{0} << (from % 64));
    while (w == 0) {
        if (++k * 64 >= end) return to;
        w = x.labelled[k];
    }
    return std::min(end, k * 64 + static_cast<std::uint64_t>(std::countr_zero(w)));
}

// Builds the lines of the item whose bytes are `g` (three of them, those
// past its length unused) at `p`, and gives their end; its label line is
// the caller's. The item starts in the piece of the last origin written.
// Each part of a line is put together in a register and stored whole, or
// stored in any case and kept or not: items change kind too often for a
// branch on them to be guessed, and their stores, not their sums, set the
// pace.
template <bool labels>
[[gnu::always_inline]] inline char* put_item(Lines& x, char* p, const unsigned char (&g)[3], unsigned flag,
                                             std::uint64_t at) {
    const Table& t = x.t;
    const unsigned first = g[0];
    const std::size_t length = item_length(first, flag);
    const std::uint32_t address = x.org + static_cast<std::uint32_t>(at);
    const std::uint8_t rest[2] = {g[1], g[2]};
    const Piece& op = t.ops[first];
    if ((flag & 0x01) == 0) {
        // Data: a word's high digits are the second byte's.
        const std::uint64_t word = length == 2;
        p = put(p, t.data_lines[word]);
        const std::uint64_t digits = (digit_pair(x.pairs, rest[0]) & (0 - word)) |
                                     digit_pair(x.pairs, first) << (16 * word) |
                                     std::uint64_t{'\r' | '\n' << 8} << (16 + 16 * word);
        store_word(p, digits);
        return p + 4 + 2 * word;
    }
    if (op.invalid) [[unlikely]]
        return put_bad_op(x, p, first, address);
    const std::uint32_t next = address + static_cast<std::uint32_t>(length);
    std::uint32_t target = 0;
    const bool refers = reference(op, address, next, rest, target);
    const bool is_branch = op.operand == Operand::target;
    // Whether the target has a label: in the walked range, and its item in
    // this piece.
    bool named = false;
    std::uint32_t start = 0;
    if (labels) {
        const std::uint64_t offset = target - x.org;
        const bool in_range = refers & (offset < x.walked);
        const std::uint64_t o = offset & (0 - static_cast<std::uint64_t>(in_range));
        start = x.org + static_cast<std::uint32_t>(o - back_to_start(x.starts, o));
        named = in_range & (piece(start) == x.base);
    }
    if (is_branch & !named & (piece(target) != x.base)) {
        *p++ = '\t';
        return put_break(far_branch(p, x.d, t, op, static_cast<int>(first), rest[0], address, target));
    }
    // The operand's bytes, or a branch's target; picked by a mask, since an
    // array to index went through memory, and the line waited for it.
    const std::uint32_t branch_mask = 0 - static_cast<std::uint32_t>(is_branch);
    const std::uint32_t value = (target & 0xFFFF & branch_mask) |
                                (static_cast<std::uint32_t>(rest[0] | rest[1] << 8) & op.value_mask & ~branch_mask);
    // A named target's low bits are the value's: the label stands for the
    // number, so the number tells whether the mark is wanted.
    const bool forced = op.forceable & (value < 0x100);
    p = put(p, op.lines[forced]);
    // "$" and four digits, or two with the high ones shifted out.
    const std::uint64_t digits = digit_pair(x.pairs, value >> 8) | digit_pair(x.pairs, value) << 16;
    std::uint64_t operand = '$' | (digits >> op.drop) << 8;
    std::size_t operand_length = op.number;
    if (labels) {
        // The label's first word, or the number's: the second word is
        // stored in any case, past a number's end, where the tail goes.
        const std::uint64_t keep = 0 - static_cast<std::uint64_t>(named);
        const std::uint32_t offset = target - start;
        const std::uint64_t rest_digits = digit_pair(kit::upper_hex, start >> 8) |
                                          digit_pair(kit::upper_hex, start) << 16 |
                                          std::uint64_t{static_cast<unsigned>('+' | ('0' + offset) << 8)} << 32;
        const std::uint64_t low = x.labels.head | rest_digits << x.labels.shift;
        store_word(p + 8, rest_digits >> (64 - x.labels.shift));
        operand = (low & keep) | (operand & ~keep);
        const std::size_t named_length = x.labels.shift / 8 + 4 + 2 * (offset != 0);
        operand_length = (named_length & keep) | (operand_length & ~keep);
    }
    store_word(p, operand);
    p += operand_length;
    store_word(p, op.tail_word);
    return p + op.tail_length;
}

// The room asked of the writer at once, for many items' lines.
constexpr std::size_t batch_room = kit::TextWriter::reserve_limit;
static_assert(line_room <= batch_room);

// Writes the lines of the items that start below `last` in `g` (the ROM's
// bytes, two more than that held) and `c` (their flags), the first at
// offset `at`; gives the offset past the last. The piece is looked at once
// for all the items up to where the next one begins, and the room left is
// tested per item, a test that holds but once in many: a loop over a fixed
// number of items ended by a guess wrong each time (bench/README.md).
template <bool labels>
std::size_t put_items(Lines& lines, kit::TextWriter& out, const unsigned char* g, const unsigned char* c,
                      std::size_t last, std::uint64_t at) {
    Lines x = lines;
    std::size_t i = 0;
    char* p = out.reserve(batch_room);
    char* limit = p + (batch_room - line_room);
    while (i < last) {
        if (p > limit) {
            out.commit(p);
            p = out.reserve(batch_room);
            limit = p + (batch_room - line_room);
        }
        const std::uint32_t address = x.org + static_cast<std::uint32_t>(at + i);
        if (piece(address) != x.base) {
            p = put_origin(x.t, p, address);
            enter_piece(x, piece(address));
        }
        const std::size_t stop = std::min<std::size_t>(last, i + (piece(address) + 0x10000u - address));
        while (i < stop) {
            // With labels, the items go in runs up to the next that has a
            // label line, found in its marks: whether an item has one
            // changes too often for a test per item to be guessed, and
            // costs more than the run's end guessed wrong.
            std::size_t run_end = stop;
            if (labels) {
                std::uint64_t next = next_labelled(x, at + i, at + stop);
                if (next == at + i) {
                    p = put_label_line(x, p, x.org + static_cast<std::uint32_t>(at + i));
                    next = next_labelled(x, at + i + 1, at + stop);
                }
                run_end = static_cast<std::size_t>(next - at);
            }
            do {
                if (p > limit) [[unlikely]] {
                    out.commit(p);
                    p = out.reserve(batch_room);
                    limit = p + (batch_room - line_room);
                }
                // Taken before the lines are stored, which the compiler cannot
                // tell from the bytes read.
                const unsigned char item[3] = {g[i], g[i + 1], g[i + 2]};
                const unsigned flag = c[i];
                p = put_item<labels>(x, p, item, flag, at + i);
                i += item_length(item[0], flag);
            } while (i < run_end);
        }
    }
    out.commit(p);
    lines.base = x.base;
    lines.labels = x.labels;
    return i;
}

}  // namespace

WalkEnd write_source(const SourceRun& run, kit::TextWriter& out, std::FILE* console) {
    const Dialect& d = run.dialect;
    const Table t = make_table(d);
    const std::uint32_t org = run.org;
    const std::int64_t count = run.count;

    // The first walk, with labels: where every item starts and which bytes
    // are targets. The maps cover no more than the ROM holds.
    std::size_t room = 0;
    const bool marking = run.labels && count > 0;
    if (marking) {
        long here = std::ftell(run.game);
        std::int64_t left = 0;
        if (here >= 0 && std::fseek(run.game, 0, SEEK_END) == 0) left = std::ftell(run.game) - here;
        room =
            static_cast<std::size_t>(std::clamp<std::int64_t>(std::min<std::int64_t>(left, count + 2), 0, count + 2));
        rewind_to(run.game, run.game_start);
    }
    Marks marks(room);
    // Beside the second walk, over inputs of its own, opened again by name;
    // where they cannot be, or no thread starts, before it.
    Inputs own;
    std::jthread beside;
    if (marking && !run.game_path.empty() && !run.cdl_path.empty()) {
        own.game = kit::open_file(std::string(run.game_path).c_str(), "rb");
        own.cdl = own.game ? kit::open_file(std::string(run.cdl_path).c_str(), "rb") : nullptr;
        if (own.cdl) {
            rewind_to(own.game, run.game_start);
            rewind_to(own.cdl, run.cdl_start);
            try {
                beside = std::jthread(first_walk, own.game, own.cdl, org, count, std::ref(marks));
            } catch (const std::system_error&) {}
        }
    }
    if (marking && !beside.joinable()) {
        first_walk({}, run.game, run.cdl, org, count, marks);
        const Marks::State done = marks.state();
        if (done.error != 0) return {static_cast<std::int64_t>(done.walked), done.error};
        rewind_to(run.game, run.game_start);
        rewind_to(run.cdl, run.cdl_start);
    }
    Marks::State seen = marking ? marks.state() : Marks::State{0, true, 0, 0};  // as the second walk last saw them

    // The head: how to assemble it, then the first origin.
    const Names names = make_names(run.out_name);
    std::string head;
    head += d.comment;
    head += " assemble with " + command_line(d.command, names) + "\n";
    if (!d.note.empty()) head += std::string(1, d.comment) + " " + std::string(d.note) + "\n";
    head += "\n" + t.start;
    out.write(head);
    std::uint32_t base = piece(org);
    {
        char* p = put(out.reserve(64), t.origin);
        p = put_hex(p, org & 0xFFFF, 4, *t.pairs);
        p = put(p, t.origin_end);
        out.commit(put_break(put_break(p)));
    }

    Lines lines{d, t, *t.pairs, marks.starts.words(), marks.targets.words(), org, 0, base, console, {}};
    enter_piece(lines, base);
    Walk w{ByteReader(run.game), ByteReader(run.cdl), org};
    const auto put_all = run.labels ? put_items<true> : put_items<false>;
    Item item{};
    std::uint8_t rest[2];
    while (w.counter < count) {
        const auto at = static_cast<std::uint64_t>(w.counter);
        // With the first walk beside, the items of a piece wait for its
        // marks; a read error of that walk ends this one.
        if (const std::uint64_t need = marks_needed(piece_end(org, at)); !seen.done && seen.ready < need)
            seen = marks.wait(need);
        if (seen.error != 0) break;
        lines.walked = seen.done ? seen.walked : seen.ready;
        // Straight from both buffers while they hold whole items.
        const std::size_t held = std::min(w.game.buffered(), w.cdl.buffered());
        if (held >= 3) {
            std::int64_t left = std::min<std::int64_t>(static_cast<std::int64_t>(held - 2), count - w.counter);
            if (!seen.done) left = std::min(left, piece_end(org, at) - w.counter);
            const std::size_t last = static_cast<std::size_t>(left);
            const std::size_t i = put_all(lines, out, w.game.view(), w.cdl.view(), last, at);
            w.game.skip(i);
            w.cdl.skip(i);
            w.counter += static_cast<std::int64_t>(i);
            continue;
        }
        if (!next_item(w, item, rest)) break;
        const unsigned char g[3] = {static_cast<unsigned char>(item.first), rest[0], rest[1]};
        const std::uint32_t address = org + static_cast<std::uint32_t>(at);
        char* p = out.reserve(line_room);
        if (piece(address) != lines.base) {
            p = put_origin(t, p, address);
            enter_piece(lines, piece(address));
        }
        const auto flag = static_cast<unsigned>(item.flag);
        if (run.labels && next_labelled(lines, at, at + 1) == at) p = put_label_line(lines, p, address);
        out.commit(run.labels ? put_item<true>(lines, p, g, flag, at) : put_item<false>(lines, p, g, flag, at));
    }
    if (seen.error != 0) return {w.counter, seen.error};
    out.write(t.end);
    return {w.counter, w.read_error()};
}

}  // namespace seamwalk
