#pragma once

// What tilesheet's three commands share: their exit codes, the call as the
// command line gave it, and the inputs every command reads the same way.

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "common/commandline.h"
#include "tilesheet/nes.h"

// printf's format as the compiler is to check it: mingw-w64 prints through
// its own C99 printf (%zu, %llu), which its headers name.
#ifdef __MINGW_PRINTF_FORMAT
#define TILESHEET_PRINTF(at, first) [[gnu::format(__MINGW_PRINTF_FORMAT, at, first)]]
#else
#define TILESHEET_PRINTF(at, first) [[gnu::format(printf, at, first)]]
#endif

namespace tilesheet {

struct PngFailure;

// The exit codes, as the README's table gives them.
enum class Exit {
    finished = kit::exit_finished,
    refused_call = kit::exit_refused_call,
    open_failed = 2,   // an input cannot be opened or read, or the output names one
    write_failed = 3,  // the output cannot be written
    bad_input = 4,     // the range, the ROM, the nametable or a palette is not as it must be
    bad_picture = 5,   // import: the picture is damaged, or not one export could have written
};

struct Console {
    std::FILE* out;
    std::FILE* err;
};

// The call, its words checked and its numbers read.
struct Call {
    const char* tiles = nullptr;  // the tiles' file, or the ROM with --ines
    bool ines = false;
    const char* picture = nullptr;
    const char* nametable = nullptr;  // screen
    std::optional<std::uint64_t> offset, length;
    std::optional<unsigned> width;  // in tiles
    bool tall = false;
    std::array<unsigned, 4> colors{0x0F, 0x00, 0x10, 0x30};
    bool colors_given = false;                 // --colors, which import holds against the picture's own
    const char* palette = nullptr;             // a .pal file in place of the built-in colours
    const char* palette_ram = nullptr;         // screen
    unsigned table = 0;                        // screen: the pattern table, 0 or 1
    std::optional<unsigned> nametable_number;  // screen: --nametable, the first KiB of the file or the second
};

// How export laid the tiles out and coloured them, kept in the picture as a
// text chunk so that import reads it back the same way without options.
struct Layout {
    unsigned width = 0;
    bool tall = false;
    std::array<unsigned, 4> colors{};
    friend bool operator==(const Layout&, const Layout&) = default;
};
// The chunk's keyword; its text is the options as import takes them.
inline constexpr const char* layout_keyword = "tilesheet";
// "--width 16 --tall --colors 0F,00,10,30" (--tall only when it is).
std::string layout_text(const Layout& layout);
// A text as layout_text writes it, and only such a one.
std::optional<Layout> read_layout(std::string_view text);
// The colours as --colors takes them: "0F,00,10,30".
std::string colour_text(const std::array<unsigned, 4>& colors);

// The numbers of the options: hexadecimal, all of the text, led by 0x or $
// or not, at most `most`; decimal; four NES colour numbers, comma-separated.
bool hex_number(std::string_view text, std::uint64_t most, std::uint64_t& value);
bool decimal_number(std::string_view text, unsigned most, unsigned& value);
bool colour_list(std::string_view text, std::array<unsigned, 4>& colors);

int export_tiles(const Call& call, Console console);
int import_tiles(const Call& call, Console console);
int draw_screen(const Call& call, Console console);

// An exit code with its message: the message is printed where the failure
// is found, and the code carried back to the command.
int failed_open(Console c, const char* path);
int failed_read(Console c, const char* path);
int failed_write(Console c, const char* path);
// A refused input: "tilesheet: <path>: " and the reason, with the code.
TILESHEET_PRINTF(4, 5) int refuse(Console c, Exit code, const char* path, const char* format, ...);
// A picture that could not be written: libpng's reason, or the stream's.
int failed_png_write(Console c, const char* path, const PngFailure& failure);

// The 64 colours: the built-in ones, or those of --palette.
int load_palette(const Call& call, Console c, Palette& palette);

// A file's whole bytes when it holds at most `limit`; the size is given
// either way. Exit code as above.
int read_small_file(Console c, const char* path, std::size_t limit, std::string& bytes, std::uint64_t& size);

// The size of an open file; false with errno when it cannot be told.
bool file_size(std::FILE* file, std::uint64_t& size);
bool seek_to(std::FILE* file, std::uint64_t offset);

// Where the tiles lie in the file: with --ines its CHR ROM, else the range
// --offset and --length give (to the file's end without --length).
struct Range {
    std::uint64_t offset = 0;
    std::uint64_t tiles = 0;
};
int find_range(const Call& call, Console c, std::FILE* file, std::uint64_t size, Range& range);

}  // namespace tilesheet
