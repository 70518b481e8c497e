#pragma once

// The machines --hardware names: their registers and the entry points of
// the disk system's BIOS, by address, and where each keeps its vectors.

#include <cstdint>
#include <span>
#include <string_view>

namespace seamwalk {

// Where a name applies: any operand that names the address (a register,
// read or stored), or only a JSR's or JMP's (a BIOS routine).
enum class Use : std::uint8_t { any, call };

struct FixedName {
    std::uint16_t address;
    std::uint8_t span;  // the bytes it names, from `address` on: an operand inside is the name plus how far
    Use use;
    std::string_view name;
    // The name a write takes where it reaches another register than a read
    // ($4017: pad 2 read, the APU's frame counter written), or empty.
    std::string_view stored = {};
};

// A machine's vector table: its address, and each word's name, in order.
struct VectorTable {
    std::uint16_t address;
    std::span<const std::string_view> names;
};

struct Hardware {
    std::string_view name;  // as --hardware takes it
    std::span<const std::span<const FixedName>> names;
    VectorTable vectors;
};

// The machine --hardware names, or null.
const Hardware* find_hardware(std::string_view name);

// Without --hardware: the 6502's own vectors.
const VectorTable& cpu_vectors();

}  // namespace seamwalk
