/*
 * Lists one side of a disk image block by block and hands each file's data on to be written out.
 * walk goes from one code byte to the next: the case for a block checks that the block fits in the
 * side, prints it and steps over it. A file header leaves its name and size pending in the Side,
 * and the file data block relies on them, since it carries no length itself. Header fields are
 * printed from two tables, whose offsets and label widths are checked at compile time.
 */
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "common/report.h"
#include "sidereel/walk.h"

namespace sidereel {

namespace {

// The layout of the disk, as every program of the kit reads it.
using fdsdisk::address_offset;
using fdsdisk::disk_header_size;
using fdsdisk::file_amount_size;
using fdsdisk::file_header_size;
using fdsdisk::file_id_offset;
using fdsdisk::file_number_offset;
using fdsdisk::kind_offset;
using fdsdisk::name_offset;
using fdsdisk::name_size;
using fdsdisk::side_size;
using fdsdisk::side_start;
using fdsdisk::size_offset;

// Every field value starts in this column, after the label, the colon and
// the spaces.
constexpr int value_column = 31;

enum class Form {
    spaced_bytes,  // each byte as "$%02X "
    hex_byte,      // "$%02X"
    text,          // the bytes as they are, NUL included
    side_letter,   // "Side A" or "Side B" by bit 0
    date,          // Showa year, month, day in BCD
    hex_word,      // little-endian, "$%04X"
    file_kind,     // a name from file_kinds
};

struct Field {
    const char* label;
    std::size_t offset;  // from the block's code byte
    std::size_t length;
    Form form;
};

// The check line prints bytes 15 to 24 together, and the seven rows after it print the same bytes
// again field by field.
constexpr std::array<Field, 11> disk_header_fields = {{
    {"10-Byte Check", 15, 10, Form::spaced_bytes},
    {"Manufacture Code", 15, 1, Form::hex_byte},
    {"Game Name", 16, 4, Form::text},
    {"Game Version Number", 20, 1, Form::hex_byte},
    {"Side Number", 21, 1, Form::side_letter},
    {"Disk Number", 22, 1, Form::hex_byte},
    {"Err. 9", 23, 1, Form::hex_byte},
    {"Err. 10", 24, 1, Form::hex_byte},
    {"Boot Read File Code", 25, 1, Form::hex_byte},
    {"Manufacture Permit Date (?)", 31, 3, Form::date},
    {"Create Date", 44, 3, Form::date},
}};

constexpr std::array<Field, 6> file_header_fields = {{
    {"File Number", file_number_offset, 1, Form::hex_byte},
    {"File ID Code", file_id_offset, 1, Form::hex_byte},
    {"Filename", name_offset, name_size, Form::text},
    {"File (Memory) Address", address_offset, 2, Form::hex_word},
    {"File Size", size_offset, 2, Form::hex_word},
    {"File Kind", kind_offset, 1, Form::file_kind},
}};

// Kind bytes from 3 up all share the last entry.
constexpr std::array<const char*, 3> file_kinds = {"Program (PRAM)", "Character (CRAM)", "Name Table (VRAM)"};
constexpr const char* unknown_kind = "Unknown (UNKT)";

// Holds when no field reaches past its block and each label leaves room for the colon before the
// value column. print_field relies on this and checks neither.
template <std::size_t N>
constexpr bool fits(const std::array<Field, N>& fields, std::size_t block_size) {
    for (const Field& f : fields) {
        if (std::string_view(f.label).size() >= value_column || f.offset + f.length > block_size) return false;
    }
    return true;
}
static_assert(fits(disk_header_fields, disk_header_size));
static_assert(fits(file_header_fields, file_header_size));

void print_field(std::FILE* out, const unsigned char* block, const Field& f) {
    std::array<char, 64> spaces;
    // Label, colon and spaces come to 31 characters: "Game Name" has 9, so it gets 30 - 9 = 21
    // spaces.
    buildspacebuffer(spaces, value_column - 1 - static_cast<int>(std::strlen(f.label)));
    std::fprintf(out, "%s:%s", f.label, spaces.data());
    const unsigned char* value = block + f.offset;
    switch (f.form) {
    case Form::spaced_bytes:
        for (std::size_t i = 0; i < f.length; ++i) std::fprintf(out, "$%02X ", value[i]);
        break;
    case Form::hex_byte: std::fprintf(out, "$%02X", value[0]); break;
    case Form::text: std::fwrite(value, 1, f.length, out); break;
    case Form::side_letter: std::fprintf(out, "Side %c", (value[0] & 1) ? 'B' : 'A'); break;
    // %x shows a BCD byte as its decimal digits, and the year is stored first but printed last:
    // $61 $02 $21 gives "2-21 in the year of Showa 61".
    case Form::date: std::fprintf(out, "%x-%x in the year of Showa %x", value[1], value[2], value[0]); break;
    case Form::hex_word: std::fprintf(out, "$%04X", unsigned{fdsdisk::word_at(value)}); break;
    case Form::file_kind: std::fputs(value[0] < file_kinds.size() ? file_kinds[value[0]] : unknown_kind, out); break;
    }
    std::fputc('\n', out);
}

void print_end_of_block(std::FILE* out) { std::fputs("End of block\n\n", out); }

template <std::size_t N>
void print_fields(std::FILE* out, const unsigned char* block, const std::array<Field, N>& fields) {
    for (const Field& f : fields) print_field(out, block, f);
}

}  // namespace

// The count is held between 0 and 63 to keep a place for the terminator: 100 gives 63 spaces.
void buildspacebuffer(std::array<char, 64>& buffer, int count) {
    int n = count < 0 ? 0 : count < static_cast<int>(buffer.size()) ? count : static_cast<int>(buffer.size()) - 1;
    std::memset(buffer.data(), ' ', static_cast<std::size_t>(n));
    buffer[static_cast<std::size_t>(n)] = '\0';
}

// Returns abort_run only when write_file does; an end mark, an unknown code or a block that does
// not fit ends just this side. The caller fills s.bytes and sets s.pending_size to 0 first, or a
// size left from the side before would be used.
Status walk(Side& s, Extraction& files) {
    std::size_t at = 0;
    for (;;) {
        // A block may end exactly where the side does, which leaves `at` at 65500 and no byte to
        // read as the next code.
        if (at >= side_size) {
            kit::report(s.err, "Disk overflow?\nNot enough room on disk for exit byte!\n", kit::no_cause);
            return Status::carry_on;
        }
        const unsigned char* block = s.bytes.data() + at;
        switch (block[0]) {
        case fdsdisk::end_of_side:
        case fdsdisk::end_mark: return Status::carry_on;

        case fdsdisk::disk_header:
            if (at + disk_header_size > side_size) {
                kit::report(s.err, "Not enough room for disk header!\n", kit::no_cause);
                return Status::carry_on;
            }
            std::fputs("Header:\n", s.out);
            // The block's code and identification are what a side begins with.
            if (std::memcmp(block, side_start.data(), side_start.size()) != 0) {
                kit::report(s.err, "Bad header format for disk!\n", kit::no_cause);
                return Status::carry_on;
            }
            print_fields(s.out, block, disk_header_fields);
            print_end_of_block(s.out);
            at += disk_header_size;
            break;

        case fdsdisk::file_amount: {
            if (at + file_amount_size > side_size) {
                kit::report(s.err, "Not enough space for file amount block!\n", kit::no_cause);
                return Status::carry_on;
            }
            std::array<char, 64> spaces;
            // "Number of files:" is 16 characters, so 15 spaces bring the count to the column of
            // the tables' values.
            buildspacebuffer(spaces, 15);
            // The count is only printed: the walk goes by the blocks it meets, so files beyond the
            // count are listed too.
            std::fprintf(s.out, "File amount block:\nNumber of files:%s%i\n", spaces.data(), block[1]);
            print_end_of_block(s.out);
            at += file_amount_size;
            break;
        }

        case fdsdisk::file_header:
            if (at + file_header_size > side_size) {
                kit::report(s.err, "Not enough space for file header block!\n", kit::no_cause);
                return Status::carry_on;
            }
            print_fields(s.out, block, file_header_fields);
            std::memcpy(s.pending_name.data(), block + name_offset, name_size);
            s.pending_name[name_size] = '\0';
            s.pending_size = fdsdisk::word_at(block + size_offset);
            print_end_of_block(s.out);
            at += file_header_size;
            break;

        case fdsdisk::file_data:
            // At 65000 a pending size of 499 just fits, as 65000 + 1 + 499 = 65500; a size of 500
            // is refused.
            if (at + 1 + s.pending_size > side_size) {
                kit::report(s.err, "Not enough room for file on disk!\n", kit::no_cause);
                return Status::carry_on;
            }
            std::fprintf(s.out, "File %s\n", s.pending_name.data());
            if (write_file(files, s, block + 1) == Status::abort_run) return Status::abort_run;
            std::fputs("End of file\n\n", s.out);
            at += 1 + s.pending_size;
            // Cleared only after `at` has moved by the size. A further data block without its own
            // header then counts as an empty, nameless file, and just its code byte is stepped
            // over.
            s.pending_size = 0;
            s.pending_name[0] = '\0';
            break;

        default: {
            // An unknown code tells no length, so the start of the next block cannot be found and
            // the side ends here.
            kit::reportf(s.err, kit::no_cause, "Unknown/Invalid block type at disk %i byte %04X!\n", s.index,
                         static_cast<unsigned>(at));
            return Status::carry_on;
        }
        }
    }
}

}  // namespace sidereel
