#pragma once

// The one run state of sidereel and the steps that share it: the side loop
// (run.cpp), the side walk (walk.cpp) and the write-out steps (extract.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sidereel {

inline constexpr std::size_t side_size = 65500;
inline constexpr std::size_t name_size = 8;

// Whether the run goes on after a step. Only a written file that would not
// come out whole stops it; everything else ends at most one side.
enum class Status { carry_on, abort_run };

struct RunState {
    std::FILE* out;
    std::FILE* err;
    std::FILE* image = nullptr;
    int side_count = 0;
    int side_index = 0;
    std::array<unsigned char, side_size> side{};
    bool write_out = false;
    // Set when a write-out step failed: the listing goes on, but the run
    // cannot end in success with files missing.
    bool gave_up = false;
    bool side_directory = false;
    // Set once the run has changed the working directory, which it gives
    // back to the caller when it returns.
    bool moved = false;
    // What the last file header said. The name outlives its side on purpose:
    // a file data block at the start of the next side still shows it.
    std::array<char, name_size + 1> pending_name{};
    std::uint16_t pending_size = 0;
    // File names written in the current side's directory, and for each name
    // stem the next "_%i" suffix worth trying, so that a later file of the
    // same name never overwrites an earlier one.
    std::unordered_set<std::string> written{};
    std::unordered_map<std::string, int> next_suffix{};
};

// Walks the blocks of the side in `s.side`, printing each one.
Status walk(RunState& s);

// Writes `count` spaces and a terminator into `buffer` (only the terminator
// for a count of 0 or less), for the label column of the listing.
void buildspacebuffer(std::array<char, 64>& buffer, int count);

// Changes into the base directory, making it if need be.
void enter_base_directory(RunState& s, const char* path);

// Moves from the previous side's directory into this side's one.
void enter_side_directory(RunState& s);

// Writes one file data block's bytes out under the pending name.
Status write_file(RunState& s, const unsigned char* bytes);

// The file name stem made from an eight-byte disk name: white space and path
// separators become underscores, and the stem ends at the first NUL.
std::string file_stem(std::string_view name);

// What Windows also needs of a stem (file_stem applies it there only): the
// bytes < > " | ? * and the control bytes become underscores, and a device
// name (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, CONIN$, CONOUT$) as
// the part before the first full stop gets an underscore after it, since
// Windows opens the device for such a name whatever its extension.
std::string windows_file_stem(std::string stem);

}  // namespace sidereel
