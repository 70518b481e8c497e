/*
 * Turns the command line into a Call and hands it to export_tiles, import_tiles or draw_screen,
 * whose exit code is returned unchanged. The scan comes first: a callback checks the value of an
 * option and stores it in the Call, while the scan result holds the plain words and one bit for
 * each option given. Those bits are then tested against the mask of the command, so an option can
 * be well formed and still be refused. The paths that come from plain words are stored last, after
 * their number has been checked. This code opens no file itself; that is left to the three steps.
 */
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/commandline.h"
#include "common/optionscan.h"
#include "common/standardoptions.h"
#include "tilesheet/steps.h"
#include "tilesheet/tilesheet.h"

namespace tilesheet {

namespace {

constexpr kit::ArgumentRule rule{
    .usage =
        "tilesheet export <tiles> <picture.png> [--offset N] [--length N] [--width TILES] [--tall] "
        "[--colors C0,C1,C2,C3] [--palette FILE]\n"
        "tilesheet import <picture.png> <tiles> [--offset N] [--length N] [--width TILES] [--tall] "
        "[--colors C0,C1,C2,C3] [--palette FILE]\n"
        "tilesheet screen <nametable> <tiles> <picture.png> [--nametable 0|1] [--table 0|1] [--palette-ram FILE] "
        "[--palette FILE]\n"
        "tilesheet ... --ines GAME.nes\t(in place of <tiles>: the ROM's CHR ROM, as its header gives it)\n"
        "\texport\t\tdraw the tiles as an indexed PNG, two bits a pixel\n"
        "\timport\t\tput the picture's tiles back into <tiles>, every other byte kept\n"
        "\tscreen\t\tdraw a nametable as the PPU shows it, 256 x 240\n"
        "\t--offset N, --length N\tthe range of <tiles>, in hexadecimal (0x or $ allowed)\n"
        "\t--width TILES\ttiles across, in decimal (16)\n"
        "\t--tall\t\ttiles in pairs, top and bottom, as 8x16 sprites use them\n"
        "\t--colors C0,C1,C2,C3\tthe four NES colour numbers, in hexadecimal (0F,00,10,30)\n"
        "\t--palette FILE\ta .pal file of 64 RGB colours in place of the built-in ones\n"
        "\t--palette-ram FILE\tthe 32 bytes of palette RAM ($3F00-$3F1F); greys without it\n"
        "\t--nametable 0|1\tthe nametable in the first or second KiB of 2 KiB of nametables (0)\n"
        "\t--table 0|1\tthe pattern table at $0000 or $1000 of 8 KiB of tiles (0)\n"
        "\t--help, --version, and -- before arguments that begin with -\n",
    .fewest = 1,
    .most = 4,
    .too_many = "",
};

// Both stream arguments are err, so a refusal puts nothing on out.
int refuse(const std::string& message, std::FILE* err) {
    return kit::refuse_call(rule, "tilesheet: " + message + "\n", err, err);
}

// The options a command takes.
enum Option : unsigned {
    // One bit for each option, so that a single unsigned can hold the set given and the set
    // allowed.
    ines = 1 << 0,
    offset = 1 << 1,
    length = 1 << 2,
    width = 1 << 3,
    tall = 1 << 4,
    colors = 1 << 5,
    palette = 1 << 6,
    palette_ram = 1 << 7,
    table = 1 << 8,
    nametable = 1 << 9,
};
// An option in neither mask would be refused for every command, so a new one has to be added here
// as well as to the enum, the table and the switch.
constexpr unsigned sheet_options = ines | offset | length | width | tall | colors | palette;
constexpr unsigned screen_options = ines | palette | palette_ram | table | nametable;

// The third field says whether a value follows; --tall has none, and its case below leaves `value`
// alone. When several options don't fit the command, the first in this order is the one reported.
constexpr kit::OptionName options[] = {
    {"--ines", ines, true},       {"--offset", offset, true},
    {"--length", length, true},   {"--width", width, true},
    {"--tall", tall, false},      {"--colors", colors, true},
    {"--palette", palette, true}, {"--palette-ram", palette_ram, true},
    {"--table", table, true},     {"--nametable", nametable, true},
};

// The largest offset or length taken: far beyond any file, and safe to add.
constexpr std::uint64_t number_limit = std::uint64_t(1) << 48;

}  // namespace

int run(std::span<const char* const> args, std::FILE* out, std::FILE* err) {
    kit::OptionScan scan;
    Call call;
    const std::string refused =
        kit::scan_options(args, options, scan, [&](const kit::OptionName& o, const char* value) -> std::string {
            std::uint64_t number = 0;
            unsigned count = 0;
            // With the cast to Option and no default case, a compiler can warn of an enumerator
            // left out here.
            switch (static_cast<Option>(o.bit)) {
            case ines: call.tiles = value; break;
            case offset:
            case length:
                // Both options share this check and differ only in the field set: `--length $2000`
                // stores 8192 in call.length.
                if (!hex_number(value, number_limit, number))
                    return std::string(o.name) + " takes a hexadecimal number, not " + value;
                (static_cast<Option>(o.bit) == offset ? call.offset : call.length) = number;
                break;
            case width:
                // decimal_number is given only an upper bound, so zero needs its own test.
                if (!decimal_number(value, 4096, count) || count == 0)
                    return "--width takes a number of tiles from 1 to 4096, in decimal, not " + std::string(value);
                call.width = count;
                break;
            case tall: call.tall = true; break;
            case colors:
                if (!colour_list(value, call.colors))
                    return "--colors takes four NES colour numbers 00 to 3F, in hexadecimal, such as 0F,00,10,30, "
                           "not " +
                           std::string(value);
                // The default colours can also be typed out, so the values alone wouldn't show
                // whether --colors was given.
                call.colors_given = true;
                break;
            case palette: call.palette = value; break;
            case palette_ram: call.palette_ram = value; break;
            case table:
                // The whole text is compared, so "10" is refused and the first character is enough
                // to tell the two values apart below.
                if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0)
                    return "--table takes 0 or 1, not " + std::string(value);
                call.table = value[0] == '1' ? 1 : 0;
                break;
            case nametable:
                if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0)
                    return "--nametable takes 0 or 1, not " + std::string(value);
                // Stored even for 0: draw_screen mentions a second nametable in the file only when
                // this is unset.
                call.nametable_number = value[0] == '1' ? 1u : 0u;
                break;
            }
            return {};
        });
    if (!refused.empty()) return refuse(refused, err);
    const std::vector<const char*>& words = scan.words;
    const unsigned given = scan.given;
    const bool help = scan.help, version = scan.version;
    // Answered wherever they stand, once the rest of the call is sound.
    if (version) {
        kit::print_version("tilesheet", out);
        return kit::exit_code(Exit::finished);
    }
    // A bare call gets the usage and succeeds, but `tilesheet --tall` has a bit in `given` and
    // goes on to be refused for want of a command.
    if (help || (words.empty() && given == 0)) {
        kit::print_usage(rule, out);
        return kit::exit_code(Exit::finished);
    }
    const std::string command = words.empty() ? "" : words[0];
    const bool sheet = command == "export" || command == "import";
    if (!sheet && command != "screen") {
        if (command.empty()) return kit::refuse_call(rule, "Too few arguments!\n", err, err);
        return refuse("unknown command " + command + ": expected export, import or screen", err);
    }
    // The scan has already put the ROM's path in call.tiles, so the branches below must not
    // overwrite it when this is set.
    call.ines = given & ines;
    // The words each command takes, less <tiles> with --ines.
    const std::size_t wanted = (command == "screen" ? 4u : 3u) - (call.ines ? 1u : 0u);
    // The counts include the command word: `screen --ines GAME.nes map out.png` leaves three
    // words, and 4 - 1 = 3. Exact counts are what make the indexing of `words` below valid.
    if (words.size() < wanted) return kit::refuse_call(rule, "Too few arguments!\n", err, err);
    if (words.size() > wanted) {
        const char* takes =
            command == "export"
                ? (call.ines ? "export --ines GAME.nes takes <picture.png>" : "export takes <tiles> <picture.png>")
            : command == "import"
                ? (call.ines ? "import --ines GAME.nes takes <picture.png>" : "import takes <picture.png> <tiles>")
            : call.ines ? "screen --ines GAME.nes takes <nametable> <picture.png>"
                        : "screen takes <nametable> <tiles> <picture.png>";
        return refuse(takes, err);
    }
    const unsigned allowed = sheet ? sheet_options : screen_options;
    for (const kit::OptionName& n : options)
        if ((given & n.bit) && !(allowed & n.bit)) return refuse(std::string(n.name) + " is not for " + command, err);
    // Only export and import can get this far with either option, as the mask has refused them for
    // screen.
    if (call.ines && (given & (offset | length)))
        return refuse("--ines gives the range itself: --offset and --length are for other files", err);

    const Console console{out, err};
    if (command == "export") {
        if (!call.ines) call.tiles = words[1];
        // The picture is last with or without <tiles> before it, so back() serves both forms.
        call.picture = words.back();
        return export_tiles(call, console);
    }
    if (command == "import") {
        // Here the picture comes first, so its index is the same in both forms.
        call.picture = words[1];
        if (!call.ines) call.tiles = words[2];
        return import_tiles(call, console);
    }
    // Only screen is left, since other command words were refused above.
    call.nametable = words[1];
    if (!call.ines) call.tiles = words[2];
    call.picture = words.back();
    return draw_screen(call, console);
}

}  // namespace tilesheet
