#include "seamwalk/hardware.h"

#include <array>

namespace seamwalk {

namespace {

// The PPU registers and the 2A03's, by the nesdev wiki's names (pages
// PPU_registers and 2A03, "2A03 register map"). Their mirrors ($2008-$3FFF)
// stay numbers, since a program that uses one means that address; $4009
// and $400D, unused, keep theirs. $4017 is two registers, pad 2 read and
// the frame counter written, for which the wiki has no short name:
// APU_FRAME is ours.
constexpr auto nes_registers = std::to_array<FixedName>({
    {0x2000, 1, Use::any, "PPUCTRL"},   {0x2001, 1, Use::any, "PPUMASK"},    {0x2002, 1, Use::any, "PPUSTATUS"},
    {0x2003, 1, Use::any, "OAMADDR"},   {0x2004, 1, Use::any, "OAMDATA"},    {0x2005, 1, Use::any, "PPUSCROLL"},
    {0x2006, 1, Use::any, "PPUADDR"},   {0x2007, 1, Use::any, "PPUDATA"},    {0x4000, 1, Use::any, "SQ1_VOL"},
    {0x4001, 1, Use::any, "SQ1_SWEEP"}, {0x4002, 1, Use::any, "SQ1_LO"},     {0x4003, 1, Use::any, "SQ1_HI"},
    {0x4004, 1, Use::any, "SQ2_VOL"},   {0x4005, 1, Use::any, "SQ2_SWEEP"},  {0x4006, 1, Use::any, "SQ2_LO"},
    {0x4007, 1, Use::any, "SQ2_HI"},    {0x4008, 1, Use::any, "TRI_LINEAR"}, {0x400A, 1, Use::any, "TRI_LO"},
    {0x400B, 1, Use::any, "TRI_HI"},    {0x400C, 1, Use::any, "NOISE_VOL"},  {0x400E, 1, Use::any, "NOISE_LO"},
    {0x400F, 1, Use::any, "NOISE_HI"},  {0x4010, 1, Use::any, "DMC_FREQ"},   {0x4011, 1, Use::any, "DMC_RAW"},
    {0x4012, 1, Use::any, "DMC_START"}, {0x4013, 1, Use::any, "DMC_LEN"},    {0x4014, 1, Use::any, "OAMDMA"},
    {0x4015, 1, Use::any, "SND_CHN"},   {0x4016, 1, Use::any, "JOY1"},       {0x4017, 1, Use::any, "JOY2", "APU_FRAME"},
});

// The disk system's registers (wiki Family_Computer_Disk_System and
// FDS_audio). The wiki names them by what they do, not by mnemonic: these
// are those descriptions cut short, each under FDS_. $4081, which the page
// does not name, keeps its number.
constexpr auto fds_registers = std::to_array<FixedName>({
    {0x4020, 1, Use::any, "FDS_TIMER_LO"},    {0x4021, 1, Use::any, "FDS_TIMER_HI"},
    {0x4022, 1, Use::any, "FDS_TIMER_CTRL"},  {0x4023, 1, Use::any, "FDS_IO_ENABLE"},
    {0x4024, 1, Use::any, "FDS_WRITE_DATA"},  {0x4025, 1, Use::any, "FDS_CTRL"},
    {0x4026, 1, Use::any, "FDS_EXT_OUT"},     {0x4030, 1, Use::any, "FDS_DISK_STATUS"},
    {0x4031, 1, Use::any, "FDS_READ_DATA"},   {0x4032, 1, Use::any, "FDS_DRIVE_STATUS"},
    {0x4033, 1, Use::any, "FDS_EXT_IN"},      {0x4040, 64, Use::any, "FDS_WAVE_RAM"},
    {0x4080, 1, Use::any, "FDS_VOL_ENV"},     {0x4082, 1, Use::any, "FDS_FREQ_LO"},
    {0x4083, 1, Use::any, "FDS_FREQ_HI"},     {0x4084, 1, Use::any, "FDS_MOD_ENV"},
    {0x4085, 1, Use::any, "FDS_MOD_COUNTER"}, {0x4086, 1, Use::any, "FDS_MOD_FREQ_LO"},
    {0x4087, 1, Use::any, "FDS_MOD_FREQ_HI"}, {0x4088, 1, Use::any, "FDS_MOD_TABLE"},
    {0x4089, 1, Use::any, "FDS_WAVE_WRITE"},  {0x408A, 1, Use::any, "FDS_ENV_SPEED"},
    {0x4090, 1, Use::any, "FDS_VOL_GAIN"},    {0x4091, 1, Use::any, "FDS_WAVE_ACC"},
    {0x4092, 1, Use::any, "FDS_MOD_GAIN"},    {0x4093, 1, Use::any, "FDS_MOD_TABLE_ACC"},
    {0x4094, 1, Use::any, "FDS_MOD_RESULT"},  {0x4095, 1, Use::any, "FDS_MOD_INC"},
    {0x4096, 1, Use::any, "FDS_WAVE_VALUE"},  {0x4097, 1, Use::any, "FDS_MOD_VALUE"},
});

// The BIOS's documented entry points, by the wiki's names (page FDS_BIOS):
// the disk calls, their low-level helpers and the utility routines.
constexpr auto fds_bios = std::to_array<FixedName>({
    {0xE1F8, 1, Use::call, "LoadFiles"},
    {0xE237, 1, Use::call, "AppendFile"},
    {0xE239, 1, Use::call, "WriteFile"},
    {0xE2B7, 1, Use::call, "CheckFileCount"},
    {0xE2BB, 1, Use::call, "AdjustFileCount"},
    {0xE301, 1, Use::call, "SetFileCount1"},
    {0xE305, 1, Use::call, "SetFileCount"},
    {0xE32A, 1, Use::call, "GetDiskInfo"},
    {0xE445, 1, Use::call, "CheckDiskHeader"},
    {0xE484, 1, Use::call, "GetNumFiles"},
    {0xE492, 1, Use::call, "SetNumFiles"},
    {0xE4A0, 1, Use::call, "FileMatchTest"},
    {0xE4DA, 1, Use::call, "SkipFiles"},
    {0xE149, 1, Use::call, "Delay131"},
    {0xE153, 1, Use::call, "Delayms"},
    {0xE161, 1, Use::call, "DisPFObj"},
    {0xE16B, 1, Use::call, "EnPFObj"},
    {0xE171, 1, Use::call, "DisObj"},
    {0xE178, 1, Use::call, "EnObj"},
    {0xE17E, 1, Use::call, "DisPF"},
    {0xE185, 1, Use::call, "EnPF"},
    {0xE1B2, 1, Use::call, "VINTWait"},
    {0xE7BB, 1, Use::call, "VRAMStructWrite"},
    {0xE844, 1, Use::call, "FetchDirectPtr"},
    {0xE86A, 1, Use::call, "WriteVRAMBuffer"},
    {0xE8B3, 1, Use::call, "ReadVRAMBuffer"},
    {0xE8D2, 1, Use::call, "PrepareVRAMString"},
    {0xE8E1, 1, Use::call, "PrepareVRAMStrings"},
    {0xE94F, 1, Use::call, "GetVRAMBufferByte"},
    {0xE97D, 1, Use::call, "Pixel2NamConv"},
    {0xE997, 1, Use::call, "Nam2PixelConv"},
    {0xE9B1, 1, Use::call, "Random"},
    {0xE9C8, 1, Use::call, "SpriteDMA"},
    {0xE9D3, 1, Use::call, "CounterLogic"},
    {0xE9EB, 1, Use::call, "ReadPads"},
    {0xEA0D, 1, Use::call, "OrPads"},
    {0xEA1A, 1, Use::call, "ReadDownPads"},
    {0xEA1F, 1, Use::call, "ReadOrDownPads"},
    {0xEA36, 1, Use::call, "ReadDownVerifyPads"},
    {0xEA4C, 1, Use::call, "ReadOrDownVerifyPads"},
    {0xEA68, 1, Use::call, "ReadDownExpPads"},
    {0xEA84, 1, Use::call, "VRAMFill"},
    {0xEAD2, 1, Use::call, "MemFill"},
    {0xEAEA, 1, Use::call, "SetScroll"},
    {0xEAFD, 1, Use::call, "JumpEngine"},
    {0xEB13, 1, Use::call, "ReadKeyboard"},
    {0xEBAF, 1, Use::call, "LoadTileset"},
    {0xEC22, 1, Use::call, "UploadObject"},
});

// The 6502's vectors (wiki CPU_memory_map), and the disk program's own,
// which the BIOS's take it to (wiki FDS_BIOS, "Interrupt/Reset vector
// controls").
constexpr std::array<std::string_view, 3> cpu_vector_names{"nmi", "reset", "irq"};
constexpr std::array<std::string_view, 5> fds_vector_names{"nmi1", "nmi2", "nmi3", "reset", "irq"};
constexpr VectorTable cpu_table{0xFFFA, cpu_vector_names};

constexpr std::array<std::span<const FixedName>, 1> nes_names{nes_registers};
constexpr std::array<std::span<const FixedName>, 3> fds_names{nes_registers, fds_registers, fds_bios};

constexpr std::array<Hardware, 2> machines{{
    {"nes", nes_names, cpu_table},
    {"fds", fds_names, {0xDFF6, fds_vector_names}},
}};

}  // namespace

const Hardware* find_hardware(std::string_view name) {
    for (const Hardware& h : machines)
        if (h.name == name) return &h;
    return nullptr;
}

const VectorTable& cpu_vectors() { return cpu_table; }

}  // namespace seamwalk
