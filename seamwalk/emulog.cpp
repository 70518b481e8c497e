#include "seamwalk/emulog.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <span>

#include "common/failure.h"
#include "common/ines.h"

namespace seamwalk {

namespace {

// Each form's bits, as the emulators document their files.
struct FormBits {
    std::string_view name;
    LogForm form;
    unsigned code;      // the code bit
    unsigned landings;  // jump targets and subroutine entries
};

constexpr FormBits forms[] = {
    {"kit", LogForm::kit, 0x01, 0x00},
    // 01 code, on every byte of an instruction; 10 reached by an indirect
    // jump, likewise. 02 data, 0C the bank, 20 read through a pointer, 40
    // PCM data, 80 set by some builds below $8000: all data.
    {"fceux", LogForm::fceux, 0x01, 0x10},
    // 01 code, 10 jump target, 80 subroutine entry; 02 data, 20 read
    // through a pointer, 40 PCM data.
    {"mesen", LogForm::mesen, 0x01, 0x10 | 0x80},
    // 01 code, 04 jump target, 08 subroutine entry; 02 data, 80 PCM data.
    {"mesen2", LogForm::mesen2, 0x01, 0x04 | 0x08},
};

// Every form's code bit is bit 0, its data bit bit 1, and its landings are
// at most two bits above bit 1: each flag is translated by three shifts, and
// eight flags at a time in a word, since a shift by at most six moves no
// flag's bit into bit 1 of another, nor one to the left into bit 2.
static_assert(std::ranges::all_of(forms, [](const FormBits& f) {
    return f.code == 0x01 && std::popcount(f.landings) <= 2 && (f.landings & 0x03) == 0;
}));

template <unsigned landings>
void translate(unsigned char* flags, std::size_t count) {
    constexpr int low = std::countr_zero(landings) - 1, high = std::bit_width(landings) - 2;
    constexpr std::uint64_t ones = 0x0101010101010101u;
    std::size_t k = 0;
    for (; k + 8 <= count; k += 8) {
        std::uint64_t f;
        std::memcpy(&f, flags + k, sizeof f);
        f = (f & ones) | (((f >> low) | (f >> high)) & ones * landing_bit) | ((f << 1) & ones * read_bit);
        std::memcpy(flags + k, &f, sizeof f);
    }
    for (; k < count; ++k) {
        const unsigned f = flags[k];
        flags[k] =
            static_cast<unsigned char>((f & 0x01) | (((f >> low) | (f >> high)) & landing_bit) | ((f << 1) & read_bit));
    }
}

constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < t.size(); ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

}  // namespace

const LogForm* find_log_form(std::string_view name) {
    for (const FormBits& f : forms)
        if (f.name == name) return &f.form;
    return nullptr;
}

void translate_flags(LogForm form, unsigned char* flags, std::size_t count) {
    switch (form) {
    case LogForm::kit: return;
    case LogForm::fceux: return translate<forms[1].landings>(flags, count);
    case LogForm::mesen: return translate<forms[2].landings>(flags, count);
    case LogForm::mesen2: return translate<forms[3].landings>(flags, count);
    }
}

bool mesen2_crc(const unsigned char (&head)[mesen2_head_size], std::uint32_t& crc) {
    if (std::memcmp(head, mesen2_magic.data(), mesen2_magic.size()) != 0) return false;
    const unsigned char* c = head + mesen2_magic.size();
    crc = std::uint32_t{c[0]} | std::uint32_t{c[1]} << 8 | std::uint32_t{c[2]} << 16 | std::uint32_t{c[3]} << 24;
    return true;
}

std::uint32_t crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
    crc = ~crc;
    for (std::size_t i = 0; i < count; ++i) crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void RomCrc::header_done() {
    const std::optional<kit::InesLayout> rom =
        kit::ines_layout(std::span<const unsigned char, kit::ines_header_size>(header_));
    if (!rom) {
        state_ = State::done;
        return;
    }
    ines_ = true;
    prg_begin_ = rom->prg_offset;
    prg_end_ = rom->chr_offset();
    chr_end_ = prg_end_ + rom->chr_size;
    state_ = chr_end_ > at_ ? State::body : State::done;
}

void RomCrc::see(const unsigned char* bytes, std::size_t count) {
    while (count > 0 && state_ != State::done) {
        if (state_ == State::header) {
            const std::size_t n = std::min<std::size_t>(count, kit::ines_header_size - static_cast<std::size_t>(at_));
            std::memcpy(header_ + at_, bytes, n);
            at_ += n;
            bytes += n;
            count -= n;
            if (at_ == kit::ines_header_size) header_done();
            continue;
        }
        // The bytes from at_ on, up to the end of the stretch they lie in.
        const std::uint64_t stop = at_ < prg_begin_ ? prg_begin_ : at_ < prg_end_ ? prg_end_ : chr_end_;
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, stop - at_));
        if (at_ >= prg_begin_) {
            if (at_ < prg_end_) prg_crc_ = crc32(prg_crc_, bytes, n);
            all_crc_ = crc32(all_crc_, bytes, n);
        }
        at_ += n;
        bytes += n;
        count -= n;
        if (at_ == chr_end_) state_ = State::done;
    }
}

int read_on(std::FILE* file, RomCrc& crc) {
    unsigned char block[16384];
    while (crc.wants_more()) {
        errno = 0;
        const std::size_t n = std::fread(block, 1, sizeof block, file);
        crc.see(block, n);
        if (n < sizeof block) return std::ferror(file) ? kit::failure_cause() : 0;
    }
    return 0;
}

}  // namespace seamwalk
