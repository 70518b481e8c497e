// Every line here is put together in registers and stored whole, or stored
// in any case and kept or not, and picks between texts are indexed or
// masked, never written as "?:": the compiler made branches of those, which
// items, changing kind from one to the next, made it guess wrong as often
// as they change; and the stores of an item, not its sums, set the pace
// (bench/README.md).

#include "seamwalk/linewriter.h"

#include <algorithm>
#include <array>
#include <string>

#include "seamwalk/headcomment.h"
#include "seamwalk/hexfmt.h"
#include "seamwalk/lineparts.h"

namespace seamwalk {

namespace {

using seamwalk::put;

template <std::size_t size>
char* put(char* p, const Text<size>& t) {
    std::memcpy(p, t.bytes, sizeof t.bytes);
    return p + t.length;
}

LabelTexts label_texts(const LineTable& t, std::uint32_t base) {
    std::string head = "L";
    if (base != 0) {
        char digits[16];
        head.append(digits, put_hex(digits, base >> 16, 1));
    }
    const std::string end = std::string(t.label_end.view()) + "\r\n";
    return {text_word(head), static_cast<std::uint32_t>(8 * head.size()), text_word(end),
            static_cast<std::uint32_t>(head.size() + 4 + end.size())};
}

// Stores a label of the piece: its head, the low four digits of `address`,
// then `after` (up to four bytes). It stores 16 bytes.
inline void store_label(char* p, const LabelTexts& l, std::uint32_t address, std::uint64_t after) {
    const std::uint64_t rest =
        digit_pair(kit::upper_hex, address >> 8) | digit_pair(kit::upper_hex, address) << 16 | after << 32;
    // The head is at most five bytes, so the shift lies between 8 and 40.
    store_word(p, l.head | rest << l.shift);
    store_word(p + 8, rest >> (64 - l.shift));
}

// What the hot loop needs besides the item. The maps' words and the digits
// are held as pointers of their own, which a copy of this in the loop keeps
// in registers: through the objects they would be read again after every
// stored byte.
struct Lines {
    const LineTable& t;
    const kit::HexPairs& pairs;
    const std::uint64_t* names;  // the next instruction's that refers, from the marks
    const std::uint64_t* labelled;
    std::uint32_t base;  // the piece of the last origin written
    std::FILE* console;
    LabelTexts labels;                 // the piece's
    const ItemNames* item_names;       // the piece's, with labels
    const Equates* equates;            // or null
    const std::uint64_t* equate_bits;  // with equates
    std::size_t row;                   // bytes per line
    bool words_refer;
    const JumpTables* tables;        // the piece's, or null without any
    const ZeroPageNames* zero_page;  // where equates name zero-page addresses, else null
    const LabelMarks* jumped;        // the marks, where the piece has jumps into data, else null
    std::size_t place = 0;           // of the run's first item
};

// The room one item's lines take at most: a label line, the address
// prefix, and the line (a row of 32 bytes, or an operand's name), with the
// stores past their ends.
constexpr std::size_t line_room = 512;
// The room asked of the writer at once, for many items' lines.
constexpr std::size_t batch_room = kit::TextWriter::reserve_limit;
static_assert(line_room <= batch_room);

// The address an instruction's operand names: a branch's target, or its
// absolute operand read in the instruction's piece.
[[gnu::always_inline]] inline std::uint32_t operand_target(const OpText& p, std::uint32_t address, std::uint32_t next,
                                                           const std::uint8_t* rest) {
    const std::uint32_t branch = next + static_cast<std::uint32_t>(static_cast<std::int8_t>(rest[0]));
    const std::uint32_t absolute = piece(address) | static_cast<std::uint32_t>(rest[0] | rest[1] << 8);
    const std::uint32_t pick = 0u - static_cast<std::uint32_t>(p.operand == Operand::target);
    return (branch & pick) | (absolute & ~pick);
}

// A branch to another 64 KiB piece, or below 0: without pieces, its target
// with all its digits; else counted from the branch's own address, or,
// where the assembler takes no such target, its two bytes with the
// instruction in a comment.
[[gnu::cold]] char* far_branch(char* p, const LineTable& t, const OpText& op, int opcode, std::uint8_t operand,
                               std::uint32_t address, std::uint32_t target) {
    const Syntax& s = *t.syntax;
    if (!s.pieces) {
        p = put(p, op.head);
        *p++ = '$';
        return put_hex(p, target, 4, *t.pairs);
    }
    if (s.here.empty()) {
        p = put(p, t.data[0]);
        p = put(p, " $");
        p = put_hex_exact(p, static_cast<std::uint32_t>(opcode), 2, *t.pairs);
        p = put(p, ", $");
        p = put_hex_exact(p, operand, 2, *t.pairs);
        *p++ = '\t';
        *p++ = s.comment;
        *p++ = ' ';
        p = put(p, op.head);
        *p++ = '$';
        return put_hex(p, target & 0xFFFF, 4, *t.pairs);
    }
    const auto distance = static_cast<std::int32_t>(target - address);
    p = put(p, op.head);
    p = put(p, s.here);
    *p++ = distance < 0 ? '-' : '+';
    *p++ = '$';
    return put_hex_exact(p, static_cast<std::uint32_t>(distance < 0 ? -distance : distance), 2, *t.pairs);
}

// An opcode outside the instruction set: told on the console, and written
// as the syntax's text for it, or as the byte it is with a comment; rare
// enough to be a call of its own.
[[gnu::cold]] char* put_bad_op(const Lines& x, char* p, unsigned first, std::uint32_t address) {
    std::fprintf(x.console, "bad opcode at %X!\n", address);
    p = put(p, x.t.bad_op);
    if (x.t.syntax->bad_op.empty()) {
        p = kit::put_hex_pair(p, static_cast<std::uint8_t>(first), x.pairs);
        *p++ = '\t';
        *p++ = x.t.syntax->comment;
        p = put(p, " bad op");
    }
    return put_break(put_break(p));
}

// An operand's or a word's name from the marks, as text.
[[gnu::cold]] std::string name_text(const Lines& x, std::uint64_t name) {
    if (name & LabelMarks::special_name) {
        std::string text(x.item_names->find(name & 0xFFFF));
        const auto back = static_cast<unsigned>(name >> 16 & 15);
        if (back != 0) {
            // Appended piece by piece: "+" + to_string() draws a false
            // warning of mingw's g++ 12.
            text += '+';
            text += std::to_string(back);
        }
        if (name >> 20 & 1) text += "-1";
        return text;
    }
    char b[24];
    store_word(b, x.labels.head);
    store_word(b + x.labels.shift / 8, name & 0xFFFFFFFFFFFF);
    return {b, x.labels.shift / 8 + (name >> 56)};
}

// An instruction line whose operand is `text`. Where the text's buffer holds
// `room` bytes from its start on, that many are copied whatever its length:
// a copy of the text's own length was guessed wrong at names of lengths that
// differ.
[[gnu::always_inline]] inline char* put_operand_text(char* p, const OpText& op, bool forced, std::string_view text,
                                                     std::size_t room = 0) {
    p = put(p, op.lines[forced]);
    if (text.size() <= room) {
        std::memcpy(p, text.data(), room);
        p += text.size();
    } else {
        p = put(p, text);
    }
    store_word(p, op.tail_word);
    return p + op.tail_length;
}

[[gnu::cold]] char* put_named_word(const Lines& x, char* p, std::uint64_t name) {
    *p++ = '\t';
    p = put(p, x.t.data[1]);
    *p++ = ' ';
    p = put(p, name_text(x, name));
    return put_break(p);
}

// What the label line of an item says where a jump leads into it but the
// log never ran it: code the log missed, or a jump that is no jump.
constexpr std::string_view jumped_note = "jumped to, never run in the log";

// The label line of an item with a name of its own, and its comment, a line
// of the syntax's comments for each of its lines (the first on the label's),
// then the note of a jump into data where it has one, as write() takes it.
[[gnu::cold]] std::string named_label(const LineTable& t, const ItemNames& names, std::size_t place, bool jumped) {
    auto [name, comment] = names.find_with_comment(place);
    std::string text(name);
    text.append(t.label_end.view());
    bool first = true;
    const auto put_comment = [&](std::string_view line) {
        text.append(first ? "\t" : "\n\t").append(1, t.syntax->comment).append(" ").append(line);
        first = false;
    };
    while (!comment.empty()) {
        const std::size_t nl = comment.find('\n');
        put_comment(comment.substr(0, nl));
        comment = nl == std::string_view::npos ? std::string_view() : comment.substr(nl + 1);
    }
    if (jumped) put_comment(jumped_note);
    return text + "\n";
}

// The note of an instruction that --follow found, on its line from `line`
// to `p`, before its first line break.
[[gnu::cold]] char* put_followed_note(const LineTable& t, char* line, char* p) {
    constexpr std::string_view note = "not run in the log";
    constexpr std::string_view crlf = "\r\n";
    char* const end = std::search(line, p, crlf.begin(), crlf.end());
    const std::size_t added = 3 + note.size();
    std::memmove(end + added, end, static_cast<std::size_t>(p - end));
    end[0] = '\t';
    end[1] = t.syntax->comment;
    end[2] = ' ';
    std::memcpy(end + 3, note.data(), note.size());
    return p + added;
}

// The note of a jump into data on the label line just stored, before its
// line break.
[[gnu::cold]] char* put_jumped_note(const LineTable& t, char* p) {
    p -= 2;  // CR LF
    *p++ = '\t';
    *p++ = t.syntax->comment;
    *p++ = ' ';
    return put_break(put(p, jumped_note));
}

// Writes it through `out`, as a comment may be of any length, and gives
// fresh room.
[[gnu::cold]] char* put_named_label(const Lines& x, kit::TextWriter& out, char* p, char*& limit, std::size_t place,
                                    bool jumped) {
    out.commit(p);
    out.write(named_label(x.t, *x.item_names, place, jumped));
    p = out.reserve(batch_room);
    limit = p + (batch_room - line_room);
    return p;
}

inline bool data_byte(unsigned flag) { return (flag & 0x81) == 0; }

// Whether the byte at index `j` of the run is a data byte that no jump
// table holds.
inline bool plain_byte(const Lines& x, const unsigned char* c, std::size_t j) {
    return data_byte(c[j]) && !(x.tables && x.tables->holds(x.place + j));
}

// How many equal data bytes start at `i`, counted up to `most`.
inline std::size_t equal_run(const Lines& x, const unsigned char* g, const unsigned char* c, std::size_t i,
                             std::size_t stop, std::size_t most) {
    std::size_t j = i + 1;
    while (j < stop && j - i < most && g[j] == g[i] && plain_byte(x, c, j)) ++j;
    return j - i;
}

// A jump table's byte: the high or low byte of its target's label (less
// one for a jump through RTS).
[[gnu::cold]] char* put_table_byte(const Lines& x, char* p, const unsigned char* g, std::size_t& i) {
    const std::size_t place = x.place + i;
    const TableByte& b = *x.tables->at(place);
    // What the table is, above its first byte, so that a reader of the
    // source knows why its bytes are labels.
    if (const Table* t = x.tables->starting_at(place)) {
        *p++ = '\t';
        *p++ = x.t.syntax->comment;
        *p++ = ' ';
        p = put_break(put(p, table_text(*t)));
    }
    // An immediate half of an address is its instruction ("lda #"), with
    // the half of the label in place of the number.
    if (b.immediate) {
        p = put(p, x.t.ops[g[i]].lines[0].view());
        i += 2;
    } else {
        p = put(p, x.t.data_lines[0].view()) - 1;  // less the "$"
        ++i;
    }
    const bool high = b.entry == Entry::high || b.entry == Entry::high_less_one;
    const bool less_one = b.entry == Entry::high_less_one || b.entry == Entry::low_less_one;
    *p++ = high ? '>' : '<';
    if (less_one) *p++ = '(';
    if (x.item_names->named(b.target)) {
        p = put(p, x.item_names->find(b.target));
    } else {
        store_label(p, x.labels, b.target, 0);
        p += x.labels.shift / 8 + 4;
    }
    if (less_one) p = put(p, "-1)");
    return put_break(p);
}

// The data bytes from `i`, a data byte, up to `stop` at most, as one line:
// a fill of the whole run of equal bytes there, when it is long enough,
// else a row, which ends before such a run. Moves `i` past them.
[[gnu::noinline]] char* put_row(const Lines& x, char* p, const unsigned char* g, const unsigned char* c, std::size_t& i,
                                std::size_t stop) {
    const LineTable& t = x.t;
    const std::size_t run = equal_run(x, g, c, i, stop, piece_size);
    if (run >= fill_least) {
        p = put(p, t.fill_line);
        const std::string count = std::to_string(run);
        p = put(p, count);
        p = put(p, ", $");
        p = kit::put_hex_pair(p, g[i], x.pairs);
        i += run;
        return put_break(p);
    }
    p = put(p, t.data_lines[0]);
    p = kit::put_hex_pair(p, g[i], x.pairs);
    std::size_t j = i + 1;
    while (j - i < x.row && j < stop && plain_byte(x, c, j)) {
        if (g[j] != g[j - 1] && equal_run(x, g, c, j, stop, fill_least) >= fill_least) break;
        p = put(p, ", $");
        p = kit::put_hex_pair(p, g[j], x.pairs);
        ++j;
    }
    i = j;
    return put_break(p);
}

// The listing's address before an item, "$%06X:".
inline char* put_prefix(char* p, std::uint32_t address) {
    *p++ = '$';
    p = put_hex(p, address, 6);
    *p++ = ':';
    return p;
}

// Builds the lines of the item whose bytes are `g` (three of them, those
// past its length unused) at `p`, and gives their end; its label line is
// the caller's. The item starts in the piece last entered.
template <bool prefix, bool labels, bool extras, bool words, bool equates, bool zero_page>
[[gnu::always_inline]] inline char* put_item(Lines& x, char* p, const unsigned char (&g)[3], unsigned flag,
                                             std::uint32_t address) {
    static_assert(labels || !zero_page, "the zero-page form's second word is stored with the label's");
    const LineTable& t = x.t;
    const unsigned first = g[0];
    const std::size_t length = item_length(first, flag);
    const std::uint8_t rest[2] = {g[1], g[2]};
    const OpText& op = t.ops[first];
    if (prefix) p = put_prefix(p, address);
    if ((flag & 0x01) == 0) {
        // Data: a word's high digits are the second byte's.
        const std::uint64_t word = length == 2;
        // Whether words refer is the template's, not x.words_refer: the
        // compiler tested `word` before that flag, and guessed wrong at
        // every other data item.
        if (words && word) [[unlikely]] {
            const std::uint64_t name = *x.names++;
            if (name != 0) return put_named_word(x, p, name);
        }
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
    const std::uint32_t target = operand_target(op, address, next, rest);
    const bool is_branch = op.operand == Operand::target;
    // Whether the target has a label: in the walked range, and its item in
    // this piece.
    bool named = false;
    std::uint64_t name = 0;
    if (labels) {
        // A name is given to instructions that refer, and only to a
        // branch whose target lies in its own piece.
        name = x.names[0];
        x.names += op.refers;
        named = op.refers & (name != 0);
    }
    if (is_branch & !named & (piece(target) != x.base)) {
        *p++ = '\t';
        return put_break(far_branch(p, t, op, static_cast<int>(first), rest[0], address, target));
    }
    // The operand's bytes, or a branch's target.
    const std::uint32_t branch_mask = 0 - static_cast<std::uint32_t>(is_branch);
    const std::uint32_t value = (target & 0xFFFF & branch_mask) |
                                (static_cast<std::uint32_t>(rest[0] | rest[1] << 8) & op.value_mask & ~branch_mask);
    // A named target's low bits are the value's: the label stands for the
    // number, so the number tells whether the mark is wanted.
    const bool forced = op.forceable & (value < 0x100);
    if (extras && labels && (op.refers & ((name >> 63) != 0))) [[unlikely]]
        return put_operand_text(p, op, forced, name_text(x, name));
    // By bits, not branched on: which items name a register is not to be
    // guessed.
    if constexpr (equates) {
        bool equate;
        if constexpr (zero_page) {
            const std::uint32_t at = value | x.zero_page->ops[first].run;
            equate = (x.zero_page->bits[at / 64] >> (at % 64) & 1) != 0 && !named;
        } else {
            equate = !named & op.addresses & ((x.equate_bits[value / 64] >> (value % 64) & 1) != 0);
        }
        if (equate) [[unlikely]] {
            const std::string_view text = x.equates->operand(static_cast<std::uint16_t>(value), accesses[first]);
            if (!text.empty()) return put_operand_text(p, op, forced, text, Equates::text_room);
        }
    }
    p = put(p, op.lines[forced]);
    std::uint64_t operand;
    std::size_t operand_length;
    std::uint64_t second = 0;
    if constexpr (zero_page) {
        const ZeroPageNames& z = *x.zero_page;
        const ZeroPageNames::Op& zo = z.ops[first];
        // By the value, not the operand's bytes: a branch's is its target.
        const ZeroPageNames::Text& low = z.texts[zo.low + (value & 0xFF)];
        operand = z.highs[zo.high + (value >> 8)] | low.words[0];
        operand_length = low.length;
        second = low.words[1];
    } else {
        // "$" and four digits, or two with the high ones shifted out.
        const std::uint64_t digits = digit_pair(x.pairs, value >> 8) | digit_pair(x.pairs, value) << 16;
        operand = '$' | (digits >> op.drop) << 8;
        operand_length = op.number;
    }
    if (labels) {
        // The label's first word, or the number's: the second word is
        // stored in any case, past a number's end, where the tail goes.
        const std::uint64_t keep = 0 - static_cast<std::uint64_t>(named);
        const std::uint64_t rest_digits = name & 0xFFFFFFFFFFFF;
        const std::uint64_t low = x.labels.head | rest_digits << x.labels.shift;
        const std::uint64_t label_second = rest_digits >> (64 - x.labels.shift);
        if constexpr (zero_page)
            store_word(p + 8, (label_second & keep) | (second & ~keep));
        else
            store_word(p + 8, label_second);
        operand = (low & keep) | (operand & ~keep);
        const std::size_t named_length = x.labels.shift / 8 + (name >> 56);
        operand_length = (named_length & keep) | (operand_length & ~keep);
    }
    store_word(p, operand);
    p += operand_length;
    store_word(p, op.tail_word);
    return p + op.tail_length;
}

// put_items for one kind of run (`words`: with labels, whether words
// refer; `equates`: whether any address has one). The room left is tested
// per item, a test that holds but once in many: a loop over a fixed number
// of items ended by a guess wrong each time (bench/README.md).
template <bool prefix, bool labels, bool extras, bool words = false, bool equates = false, bool zero_page = false>
std::size_t put_run(Lines& lines, kit::TextWriter& out, const unsigned char* g, const unsigned char* c,
                    std::size_t last, std::uint32_t address) {
    Lines x = lines;
    const std::size_t place = address & 0xFFFF;
    x.place = place;
    std::size_t i = 0;
    char* p = out.reserve(batch_room);
    char* limit = p + (batch_room - line_room);
    // With labels, the items go in runs up to the next that has a label
    // line, found in its marks: whether an item has one changes too often
    // for a test per item to be guessed, and costs more than the run's end
    // guessed wrong. Only items have the marks, so a run ends at one.
    std::size_t run_end = labels ? next_labelled(x.labelled, place, place + last) - place : last;
    while (i < last) {
        if (labels) {
            if (i > run_end) run_end = next_labelled(x.labelled, place + i, place + last) - place;
            if (i == run_end) {
                if (p > limit) {
                    out.commit(p);
                    p = out.reserve(batch_room);
                    limit = p + (batch_room - line_room);
                }
                const bool jumped = x.jumped && x.jumped->jumped_into_data(place + i, item_length(g[i], c[i]));
                if (extras && x.item_names->named(place + i)) [[unlikely]] {
                    p = put_named_label(x, out, p, limit, place + i, jumped);
                } else {
                    store_label(p, x.labels, address + static_cast<std::uint32_t>(i), x.labels.line_end);
                    p += x.labels.line_length;
                    if (jumped) [[unlikely]]
                        p = put_jumped_note(x.t, p);
                }
                run_end = next_labelled(x.labelled, place + i + 1, place + last) - place;
            }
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
            if (extras && labels && x.tables && x.tables->holds(place + i)) [[unlikely]] {
                if (!x.tables->at(place + i)->followed) {
                    p = put_table_byte(x, p, g, i);
                    continue;
                }
                char* const line = p;
                p = put_item<prefix, labels, extras, words, equates, zero_page>(
                    x, p, item, flag, address + static_cast<std::uint32_t>(i));
                p = put_followed_note(x.t, line, p);
                i += item_length(item[0], flag);
                continue;
            }
            if (extras && x.row > 1 && data_byte(flag)) {
                // A byte with no data byte after it, most rows where data
                // lies among code, is the line put_item writes, without
                // the call.
                if (i + 1 < run_end && plain_byte(x, c, i + 1)) {
                    p = put_row(x, p, g, c, i, run_end);
                    continue;
                }
                p = put(p, x.t.data_lines[0]);
                store_word(p, digit_pair(x.pairs, item[0]) | std::uint64_t{'\r' | '\n' << 8} << 16);
                p += 4;
                ++i;
                continue;
            }
            p = put_item<prefix, labels, extras, words, equates, zero_page>(x, p, item, flag,
                                                                            address + static_cast<std::uint32_t>(i));
            i += item_length(item[0], flag);
        } while (i < run_end);
    }
    out.commit(p);
    lines.names = x.names;
    return i;
}

// The same with equates or without, and with names of zero-page addresses
// among them or without. Such names are a user's, which come only with
// labels, so only labelled runs have that form: the others take the plain
// equates' one in both arms, which kept the loops laid out as they were.
template <bool labels, bool extras, bool words = false>
std::size_t put_run_of(bool equates, Lines& lines, kit::TextWriter& out, const unsigned char* g, const unsigned char* c,
                       std::size_t last, std::uint32_t address) {
    if (!equates) return put_run<false, labels, extras, words, false>(lines, out, g, c, last, address);
    return lines.zero_page ? put_run<false, labels, extras, words, true, labels>(lines, out, g, c, last, address)
                           : put_run<false, labels, extras, words, true>(lines, out, g, c, last, address);
}

// What zero-page operands take, where an equate names such an address;
// else null.
std::unique_ptr<const ZeroPageNames> zero_page_names(const Equates* equates, const LineTable& table) {
    if (!equates || equates->empty()) return nullptr;
    const std::uint64_t* bits = equates->bits();
    if ((bits[0] | bits[1] | bits[2] | bits[3]) == 0) return nullptr;
    auto names = std::make_unique<ZeroPageNames>();
    constexpr std::size_t run = 0x10000 / 64;
    std::copy_n(bits, run, names->bits.begin());
    const kit::HexPairs& pairs = *table.pairs;
    for (unsigned v = 0; v < 256; ++v) {
        // "$" and the byte's two digits: a byte's number, or an absolute's
        // high part.
        const std::uint64_t number = '$' | digit_pair(pairs, v) << 8;
        names->texts[ZeroPageNames::byte + v] = {{number, 0}, 3};
        names->highs[v] = number;
        names->texts[ZeroPageNames::absolute + v] = {{digit_pair(pairs, v) << 24, 0}, 5};
        const std::string_view name = equates->operand(static_cast<std::uint16_t>(v), Access::read);
        ZeroPageNames::Text& z = names->texts[ZeroPageNames::zero_page + v];
        if (name.empty()) {
            z = {{number, 0}, 3};
            continue;
        }
        const bool slow = name.size() > sizeof z.words;
        z.length = slow ? 0 : name.size();
        z.words[0] = text_word(name);
        z.words[1] = name.size() > 8 ? text_word(name.substr(8)) : 0;
        names->bits[run + v / 64] |= std::uint64_t{slow} << (v % 64);
    }
    names->texts[ZeroPageNames::none] = {{0, 0}, 0};
    names->highs[256] = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        const OpText& op = table.ops[i];
        ZeroPageNames::Op& o = names->ops[i];
        o.run = !op.addresses ? 2u << 16 : op.value_mask == 0xFF ? 1u << 16 : 0u;
        const bool whole = op.number == 5;  // an address of two bytes, or a branch's target
        o.low = op.number == 0 ? ZeroPageNames::none
                : whole        ? ZeroPageNames::absolute
                : op.addresses ? ZeroPageNames::zero_page
                               : ZeroPageNames::byte;
        o.high = whole ? 0 : 256;
    }
    return names;
}

}  // namespace

LineWriter::LineWriter(const Syntax& syntax, const SourceOptions& options, std::uint32_t org, std::FILE* console)
    : table_(make_line_table(syntax)),
      options_(options),
      labels_(options.labels),
      org_(org),
      console_(console),
      base_(0),
      zero_page_(zero_page_names(options.equates, table_)) {}

void LineWriter::put_head(kit::TextWriter& out, std::string_view out_name) {
    const Syntax& s = *table_.syntax;
    out.write(head_comment(s, out_name) + table_.start);
    if (options_.equates && !options_.equates->empty())
        out.write(options_.equates->definitions(s.letters, s.comment) + "\n");
    if (s.pieces) {
        base_ = piece(org_);
        label_texts_ = label_texts(table_, base_);
    }
    if (table_.origin.empty()) return;
    char* p = put(out.reserve(64), table_.origin);
    p = put_hex(p, s.pieces ? org_ & 0xFFFF : org_, 4, *table_.pairs);
    p = put(p, table_.origin_end);
    out.commit(put_break(put_break(p)));
}

void LineWriter::enter_piece(kit::TextWriter& out, std::uint32_t address) {
    if (!table_.syntax->pieces || piece(address) == base_) return;
    base_ = piece(address);
    label_texts_ = label_texts(table_, base_);
    char* p = put(out.reserve(64), table_.reorigin);
    p = put_hex(p, address & 0xFFFF, 4, *table_.pairs);
    out.commit(put_break(put(p, table_.origin_end)));
}

std::size_t LineWriter::put_items(kit::TextWriter& out, const unsigned char* g, const unsigned char* c,
                                  std::size_t last, std::uint32_t address, LabelMarks* marks, bool words_refer) {
    const Equates* equates = options_.equates && !options_.equates->empty() ? options_.equates : nullptr;
    Lines lines{table_,
                *table_.pairs,
                marks ? marks->names() + marks->written() : nullptr,
                marks ? marks->labelled() : nullptr,
                base_,
                console_,
                label_texts_,
                marks ? &marks->item_names() : nullptr,
                equates,
                equates ? equates->bits() : nullptr,
                options_.bytes_per_line,
                options_.word_labels || words_refer,
                marks && !marks->tables().empty() ? &marks->tables() : nullptr,
                equates ? zero_page_.get() : nullptr,
                marks && marks->any_jumps_into_data() ? marks : nullptr};
    // Without rows, names or tables, the loop of before, which tests for
    // none of them; equates are a flag of their own, as a machine's
    // registers name every piece's operands, and the tests of the others
    // at every item cost more than those of the equates.
    const bool extras =
        lines.row > 1 || lines.words_refer || lines.tables || (lines.item_names && !lines.item_names->empty());
    if (table_.syntax->address_prefix) return put_run<true, false, false>(lines, out, g, c, last, address);
    if (labels_ && marks) {
        const std::size_t end = !extras ? put_run_of<true, false>(equates != nullptr, lines, out, g, c, last, address)
                                : lines.words_refer
                                    ? put_run_of<true, true, true>(equates != nullptr, lines, out, g, c, last, address)
                                    : put_run_of<true, true>(equates != nullptr, lines, out, g, c, last, address);
        marks->written() = static_cast<std::size_t>(lines.names - marks->names());
        return end;
    }
    return extras ? put_run_of<false, true>(equates != nullptr, lines, out, g, c, last, address)
                  : put_run_of<false, false>(equates != nullptr, lines, out, g, c, last, address);
}

void LineWriter::put_fill(kit::TextWriter& out, std::uint32_t address, unsigned value, std::uint32_t up_to,
                          const LabelMarks* marks) {
    const std::size_t place = address & 0xFFFF;
    const bool labelled = labels_ && marks && (marks->labelled()[place / 64] >> (place % 64) & 1) != 0;
    const bool jumped = labelled && marks->jumped_into_data(place, 1);
    if (labelled && marks->item_names().named(place))
        out.write(named_label(table_, marks->item_names(), place, jumped));
    char* const start = out.reserve(line_room);
    char* p = start;
    if (labelled && !marks->item_names().named(place)) {
        store_label(p, label_texts_, address, label_texts_.line_end);
        p += label_texts_.line_length;
        if (jumped) p = put_jumped_note(table_, p);
    }
    p = put(p, table_.fill_line);
    *p++ = '$';
    p = put_hex(p, up_to & 0xFFFF, 4, *table_.pairs);
    *p++ = '-';
    p = put(p, table_.pc);
    p = put(p, ", $");
    p = kit::put_hex_pair(p, static_cast<std::uint8_t>(value), *table_.pairs);
    out.commit(put_break(p));
}

void LineWriter::put_stop(kit::TextWriter& out, std::uint32_t address) {
    if (table_.syntax->address_prefix) out.commit(put_prefix(out.reserve(16), address));
}

void LineWriter::put_end(kit::TextWriter& out) { out.write(table_.end); }

}  // namespace seamwalk
