#pragma once

// The Famicom Disk System's disk layout, as sidereel lists it and sidepack
// takes it apart and puts it back: the image and its two forms, the sides,
// the blocks and their fields. One description, for every program that
// reads or writes a disk.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace fdsdisk {

// Every side is exactly this long in an image, whichever its form.
inline constexpr std::size_t side_size = 65500;
inline constexpr std::size_t max_sides = 255;

// The fwNES container: a 16-byte header, "FDS" 1A and the side count at
// offset 4 (the other 11 bytes unexamined), then the sides.
inline constexpr std::array<unsigned char, 4> signature = {0x46, 0x44, 0x53, 0x1A};
inline constexpr std::size_t header_size = 16;
inline constexpr std::size_t side_count_offset = 4;

// A side, and so a headerless image, begins with the disk info block: its
// code 01, then the identification.
inline constexpr std::array<unsigned char, 15> side_start = {0x01, '*', 'N', 'I', 'N', 'T', 'E', 'N',
                                                             'D',  'O', '-', 'H', 'V', 'C', '*'};

enum BlockCode : unsigned char {
    end_of_side = 0x00,
    disk_header = 0x01,
    file_amount = 0x02,
    file_header = 0x03,
    file_data = 0x04,
    end_mark = 0xFF,
};

// Block lengths, the code byte included; a file data block is its code and
// then as many bytes as the file header before it said.
inline constexpr std::size_t disk_header_size = 56;
inline constexpr std::size_t file_amount_size = 2;
inline constexpr std::size_t file_header_size = 16;

// Field offsets from a file header's code byte.
inline constexpr std::size_t file_number_offset = 1;
inline constexpr std::size_t file_id_offset = 2;
inline constexpr std::size_t name_offset = 3;
inline constexpr std::size_t name_size = 8;
inline constexpr std::size_t address_offset = 11;
inline constexpr std::size_t size_offset = 13;
inline constexpr std::size_t kind_offset = 15;

// The disk info block's boot read file code: at boot the BIOS loads every
// file of the side whose ID is at most it, in disk order.
inline constexpr std::size_t boot_code_offset = 25;

// The disk info block's fields after the identification, block offsets
// 15 to 55 and every byte of them, named as the listing labels them; the
// spans no listing shows are named by their offsets.
struct InfoField {
    const char* name;
    std::size_t offset;
    std::size_t size;
    bool text;  // bytes of the disk's own characters rather than numbers
};
// clang-format off
inline constexpr InfoField info_fields[] = {
    {"manufacture_code",        15, 1, false},
    {"game_name",               16, 4, true},
    {"game_version_number",     20, 1, false},
    {"side_number",             21, 1, false},
    {"disk_number",             22, 1, false},
    {"err_9",                   23, 1, false},
    {"err_10",                  24, 1, false},
    {"boot_read_file_code",     boot_code_offset, 1, false},
    {"bytes_26_30",             26, 5, false},
    {"manufacture_permit_date", 31, 3, false},
    {"bytes_34_43",             34, 10, false},
    {"create_date",             44, 3, false},
    {"bytes_47_55",             47, 9, false},
};
// clang-format on

// On a real disk a side begins with a lead-in and its blocks stand apart by
// gaps, none of which an image holds; a side is about this many bits long.
inline constexpr std::size_t lead_in_bits = 28300;
inline constexpr std::size_t gap_bits = 976;
inline constexpr std::size_t side_bits = side_size * 8;

// A little-endian 16-bit field.
inline std::uint16_t word_at(const unsigned char* at) { return static_cast<std::uint16_t>(at[0] | at[1] << 8); }

// What an image is, told by its first bytes and its size.
enum class Form {
    fwnes,       // begins with the signature; the container's own checks follow
    headerless,  // begins as a side does, and is a whole number of sides
    cut_sides,   // begins as a side does, but is no whole number of sides
    unknown,     // neither: judged as a container that lacks its signature
};

// `head` holds the image's first bytes (as many as there are, up to 16).
Form classify(std::span<const unsigned char> head, std::uint64_t size);

}  // namespace fdsdisk
