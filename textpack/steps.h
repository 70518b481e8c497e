#pragma once

// What textpack's three commands share: their exit codes, the call, the
// table file and the script.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/commandline.h"

// printf's format as the compiler is to check it: mingw-w64 prints through
// its own C99 printf (%zu, %llu), which its headers name.
#ifdef __MINGW_PRINTF_FORMAT
#define TEXTPACK_PRINTF(at, first) [[gnu::format(__MINGW_PRINTF_FORMAT, at, first)]]
#else
#define TEXTPACK_PRINTF(at, first) [[gnu::format(printf, at, first)]]
#endif

namespace textpack {

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,   // a file, or a block's table, cannot be opened or read
    write_failed = 3,  // an output cannot be written
    outside_file = 4,  // a range, a pointer or a space lies outside the file
    refused_text = 5,  // a table or script refused, text that does not encode, a string without its end
    no_room = 6,       // strings that do not fit their space or their window
    no_hit = 7,        // search found nothing
};

struct Console {
    std::FILE* out;
    std::FILE* err;
};

using Bytes = std::string;  // a file's bytes, or a string's

// How a block's strings are found: the same for dump's options and a
// script's #block line.
struct Layout {
    std::string name = "block";
    bool pointers = false;
    std::uint64_t offset = 0;  // of the pointers' low bytes
    unsigned count = 0;
    std::optional<std::uint64_t> split;  // the high bytes' table
    unsigned stride = 2;
    bool at_given = false;
    std::uint64_t at_address = 0, at_offset = 0;
    std::uint64_t start = 0, end = 0;  // --range, END included
    std::optional<unsigned> fixed;
};

struct Call {
    const char* file = nullptr;
    const char* table = nullptr;
    const char* script = nullptr;
    const char* word = nullptr;         // search
    const char* write_table = nullptr;  // search
    Layout layout;                      // dump
};

int search(const Call& call, Console console);
int dump(const Call& call, Console console);
int insert(const Call& call, Console console);

// ---- files.cpp: whole files in, and the messages of a failed open or write.

int failed_open(Console c, const char* path);
int failed_read(Console c, const char* path);
int failed_write(Console c, const char* path);
// "textpack: <path>: " and the reason, with the code.
TEXTPACK_PRINTF(4, 5) int refuse(Console c, Exit code, const char* path, const char* format, ...);
// The whole file; an exit code and its message when it cannot be read.
int read_whole(Console c, const char* path, Bytes& bytes);
// Writes `bytes` to `path` whole or not at all.
int write_whole(Console c, const char* path, std::string_view bytes);
// Writes text with CR LF line ends, whole or not at all.
int write_text(Console c, const char* path, std::string_view text);
// "$" and the value's hexadecimal digits, in capitals.
std::string hex(std::uint64_t value);

// ---- table.cpp: the table file.

enum class Kind { text, end, line_break, linked };

struct Entry {
    Bytes key;
    std::string text;  // a line break without text has "\n"; a linked entry its label
    Kind kind = Kind::text;
    unsigned params = 0;         // a linked entry's parameter bytes
    bool begins_longer = false;  // its key begins a longer key
};

// A hash that looks a string up by its view, without a copy.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

struct Table {
    std::vector<Entry> entries;
    TextMap<std::size_t> by_key;
    // A line break whose text is the break itself: the script's own line
    // breaks are then text, not layout.
    bool breaks_are_text = false;
    bool has_end = false;
    std::vector<std::size_t> ends;  // the end tokens, in the table's order
    // How many bytes past a key decide whether a longer key is taken
    // instead: 0 when no key begins another.
    std::size_t lookahead = 0;

    // Texts and keys as tries, walked a byte at a time: the lookups of
    // the decoder's and the encoder's inner loops.
    struct Trie {
        struct Node {
            std::vector<std::pair<unsigned char, std::uint32_t>> next;
            // `next` as 256 slots, for a node of 16 or more: the walk then
            // looks its byte up instead of searching, which took a sixth
            // off the time of dump and of insert alike.
            std::vector<std::uint32_t> by_byte;
            std::vector<std::size_t> entries;  // those whose text or key ends here
        };
        std::vector<Node> nodes{1};
        std::array<std::uint32_t, 256> first{};  // the root's, which has many

        // The node after `byte` from `node`, or 0 when there is none.
        std::uint32_t step(std::uint32_t node, unsigned char byte) const {
            if (node == 0) return first[byte];
            if (!nodes[node].by_byte.empty()) return nodes[node].by_byte[byte];
            for (const auto& [b, to] : nodes[node].next)
                if (b == byte) return to;
            return 0;
        }
        void add(std::string_view word, std::size_t entry);
        // Gives the nodes with many next bytes their slots, once every word is in.
        void finish();
    };
    Trie texts, keys;

    // The entry of the longest key at the front of `bytes`.
    const Entry* longest(std::string_view bytes) const;
};

bool valid_utf8(std::string_view text);
// The bytes of the character at the front of `text` (1 for a byte that
// begins none).
std::size_t utf8_character(std::string_view text);

// Reads a table; the message names the line of a refusal. Exit code as
// the README's table gives it.
int read_table(Console c, const char* path, Table& table);
// The same over text already read, for the tests and the fuzz target.
std::optional<std::string> parse_table(std::string_view text, Table& table);

// What decoding some bytes gives: the script's text, and how many bytes
// made it.
struct Decoded {
    std::string text;  // with the dump's layout line breaks
    std::size_t length = 0;
    bool ended = false;  // closed by an end token
};
// Decodes from the front of `bytes` by the longest key, to the first end
// token when `to_end`, else all of them.
Decoded decode(const Table& table, std::string_view bytes, bool to_end);
// A decoded text as the script's reader gives it back: without the layout
// line breaks, unless line breaks are text.
std::string script_text(const Table& table, std::string_view decoded);

// ---- dump.cpp, for insert too.

// Whether every pointer's two bytes lie in the file; the refusal names them.
int check_pointers(Console c, const char* path, const Layout& l, std::uint64_t size);
unsigned read_pointer(const Bytes& file, const Layout& l, unsigned n);
// The fill byte of fixed records, from the first record.
unsigned char record_fill(const Table& table, std::string_view record);
// A fixed record without the fill bytes at its end.
std::string_view record_text(std::string_view record, unsigned char fill);

// ---- encode.cpp: the fewest bytes that decode to a text.

struct Encoded {
    bool ok = false;
    Bytes bytes;
    // When not: where the text stops encoding (a byte offset in the text),
    // or npos when every character encodes but no sequence reads back.
    std::size_t stuck = 0;
};
// `closed`: the text must end with an end token, and no end token may
// stand before its end.
Encoded encode(const Table& table, std::string_view text, bool closed);

// ---- script.cpp: the script.

struct ScriptString {
    unsigned number = 0;
    std::size_t line = 0;  // of its #string line
    std::optional<unsigned> same_as;
    std::uint64_t offset = 0;
    // The text's lines as the script gives them, each with its number.
    std::vector<std::pair<std::size_t, std::string>> lines;
    std::string text;                      // made by join_lines()
    std::vector<std::size_t> line_starts;  // where each line begins in `text`
};

struct Space {
    std::uint64_t start = 0, end = 0;  // END included
    std::size_t line = 0;
};

struct Block {
    Layout layout;
    std::size_t line = 0;
    std::string table;  // as the script gives it, from the script's folder
    std::vector<Space> spaces;
    std::optional<unsigned char> fill;
    std::vector<ScriptString> strings;
};

// Reads a script into its blocks; a refusal's message is "line N: ...".
std::optional<std::string> parse_script(std::string_view text, std::vector<Block>& blocks);
// A string's text from its lines: the script's line breaks are text when
// the block's table says so, else only layout.
void join_lines(ScriptString& s, bool breaks_are_text);

// The #block line of a layout, without the table.
std::string block_line(const Layout& layout);

// Hexadecimal, all of the text, led by 0x or $ or not; at most `most`.
bool hex_number(std::string_view text, std::uint64_t most, std::uint64_t& value);
bool decimal_number(std::string_view text, unsigned most, unsigned& value);

// A pointer's address in the window --at gives, and back.
std::optional<std::uint64_t> offset_of(const Layout& layout, std::uint64_t address);
std::optional<std::uint64_t> address_of(const Layout& layout, std::uint64_t offset);

}  // namespace textpack
