#pragma once

// Code/data logs as emulators write them. Each gives its flag bits a
// meaning of its own, and none the kit's: a log's flags are translated to
// the kit's as they are read, once, so that the walk, the marks and the
// line writer see only the kit's meaning. No emulator marks a 16-bit word.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/ines.h"

namespace seamwalk {

enum class LogForm { kit, fceux, mesen, mesen2 };

// The form named on the command line, or nullptr.
const LogForm* find_log_form(std::string_view name);

// The bit of a translated flag that marks where the emulator saw a jump
// land or a call enter: bit 1, which the walk of a kit log never reads.
inline constexpr unsigned char landing_bit = 0x02;
// The bit of a translated flag that marks a byte the emulator saw read as
// data: bit 2, which the walk of a kit log never reads either.
inline constexpr unsigned char read_bit = 0x04;

// Translates `count` flags in place from `form`'s meaning to the kit's: bit
// 0 where the emulator's code bit is set, `landing_bit` where it marks a
// jump target or a subroutine entry, `read_bit` where its data bit is set;
// nothing else. The kit's own form is
// left as it is.
void translate_flags(LogForm form, unsigned char* flags, std::size_t count);

// The head of a Mesen2 log: "CDLv2" and the CRC32 of the ROM it was made
// for, low byte first.
inline constexpr std::size_t mesen2_head_size = 9;
inline constexpr std::string_view mesen2_magic = "CDLv2";

// The CRC32 of a Mesen2 log's head, or false where the head is not one.
bool mesen2_crc(const unsigned char (&head)[mesen2_head_size], std::uint32_t& crc);

// The CRC32 (the reflected polynomial EDB88320) of more bytes, after
// `crc` of those before; 0 before the first.
std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t count);

// The CRC32s of an iNES ROM's PRG ROM and of its PRG and CHR ROM together,
// worked out from the game file's bytes as they go by, from its first:
// Mesen2's head gives one of the two, and the layouts we have do not settle
// which. A file that does not begin as an iNES ROM has none.
class RomCrc {
public:
    // The next `count` bytes of the file.
    void see(const unsigned char* bytes, std::size_t count);
    // Whether more bytes can change the outcome: false once the file shows
    // it is no iNES ROM, or its CHR ROM has gone by.
    bool wants_more() const { return state_ != State::done; }

    bool ines() const { return ines_; }
    // Once the file has ended: the CRCs of what it held of each stretch.
    std::uint32_t prg() const { return prg_crc_; }
    std::uint32_t prg_chr() const { return all_crc_; }

private:
    enum class State { header, body, done };
    void header_done();

    State state_ = State::header;
    bool ines_ = false;
    unsigned char header_[kit::ines_header_size]{};
    std::uint64_t at_ = 0;  // the file offset of the next byte
    // The file offsets where PRG ROM begins and ends, and CHR ROM ends.
    std::uint64_t prg_begin_ = 0, prg_end_ = 0, chr_end_ = 0;
    std::uint32_t prg_crc_ = 0, all_crc_ = 0;
};

// Reads the rest of `file` for `crc`, as far as it wants; gives the read
// error, or 0.
int read_on(std::FILE* file, RomCrc& crc);

}  // namespace seamwalk
