#pragma once

// Disk images for the tests, built from blocks: a side is a list of blocks
// padded with end codes to its full size, an image is the 16-byte fwNES
// header and its sides.

#include <array>
#include <string>
#include <vector>

namespace fixture {

inline constexpr std::size_t side_size = 65500;

struct DiskHeader {
    std::string id = "*NINTENDO-HVC*";
    int manufacturer = 0xA4;
    std::string game = "SRL ";
    int version = 0x01;
    int side = 0x00;
    int disk = 0x00;
    int err9 = 0x00;
    int err10 = 0x00;
    int boot = 0x0F;
    std::array<int, 3> permit = {0x61, 0x02, 0x21};   // Showa year, month, day
    std::array<int, 3> created = {0x62, 0x11, 0x27};
};

std::string disk_header(const DiskHeader& h = {});
std::string file_amount(int count);
// `name` is the eight name bytes; size defaults to the length of the file
// data block meant to follow.
std::string file_header(int number, const std::string& name, int size, int kind = 0, int address = 0x6000);
std::string file_data(const std::string& contents);
// A file header and its data block.
std::string file(int number, const std::string& name, const std::string& contents, int kind = 0,
                 int address = 0x6000);

// The blocks one after another, padded with 0x00 to a whole side; blocks
// that run longer are kept whole, to make a side of the wrong size.
std::string side(const std::vector<std::string>& blocks);

// The fwNES header with the side count (by default the number of sides) and
// the sides after it.
std::string image(const std::vector<std::string>& sides, int count = -1);

}  // namespace fixture
