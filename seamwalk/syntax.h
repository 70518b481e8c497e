#pragma once

// The ways seamwalk writes its lines, one row each: the listing, plain
// source, and source for each assembler it writes for. A further assembler
// is a further row, read by the one line writer.

#include <array>
#include <cstdint>
#include <string_view>

namespace seamwalk {

// The letters a text is written in: capitals in a listing, small letters
// (hex digits included) in source.
enum class Letters : std::uint8_t { capital, small };

struct Syntax {
    std::string_view name;  // as --syntax takes it; empty for the listing and plain source
    // The command that assembles the source, for the comment at the top:
    // {asm} stands for the source's name, {bin} for the binary's, {obj} for
    // an object file's. Empty: no comment at the top.
    std::string_view command;
    std::string_view note;      // a further comment line, or empty
    std::string_view start;     // lines before the first origin
    std::string_view origin;    // up to the address, "$" included; empty: no origin line
    std::string_view reorigin;  // the same where an address passes $FFFF
    std::string_view origin_end;
    std::string_view end;  // lines after the last item
    std::string_view byte;
    std::string_view word;
    // The mark that keeps an absolute operand below $100 absolute: after
    // the mnemonic, or before the operand.
    std::string_view mnemonic_mark;
    std::string_view operand_mark;
    // The address of the line's own instruction, for a branch whose target
    // lies past $FFFF or below 0; empty where the assembler takes no such
    // target, and the branch is written as its two bytes.
    std::string_view here;
    std::string_view label_end;
    // An opcode outside the instruction set: written as this text, or,
    // when empty, as the data byte it is with a comment.
    std::string_view bad_op;
    char comment;
    Letters letters;
    // The listing's "$%06X:" before every item.
    bool address_prefix;
    // Addresses 16 bits wide: the source is cut into pieces of 64 KiB, each
    // under an origin of its own, and an address is read in its piece.
    // Without, an address and a branch's target are written with all their
    // digits.
    bool pieces;
    // The directive that fills a count of bytes with a value, and the
    // symbol of the address being assembled, for a fill up to an address.
    std::string_view fill;
    std::string_view pc;
};

// clang-format off
inline constexpr Syntax listing_syntax{"", "", "", "", "", "", "", "", ".BYTE", ".WORD", "", "", "", "", "BAD OP", ';',
                                 Letters::capital, true, false, "", ""};
// The origin line "\t$ = $%04x" and its blank line, before the items.
inline constexpr Syntax plain_source{"", "", "", "", "\t$ = $", "", "", "", ".BYTE", ".WORD", "", "", "", "", "BAD OP",
                                      ';', Letters::small, false, false, "", ""};

inline constexpr std::array<Syntax, 4> syntaxes{{
    {"ca65", "ca65 {asm} -o {obj} && ld65 -t none -D __STACKSTART__=0x7FFFFFFF -o {bin} {obj}",
     "ld65 -t none needs no config file, and gives the bytes from the first .org on and nothing else; the large "
     "__STACKSTART__ makes its memory area room for any length",
     "", "\t.ORG $", "\t.ORG $", "", "", ".BYTE", ".WORD", "", "a:", "*", ":", "", ';', Letters::small, false, true, ".RES",
     "*"},
    // acme's output buffer is 64 KiB and its program counter may not pass
    // $FFFF, so the file position starts at 0 and the addresses are a
    // pseudo program counter of their own.
    {"acme", "acme --cpu 6502 -f plain -o {bin} {asm}", "",
     "\t* = $0000\n", "\t!PSEUDOPC $", "\t}\n\t!PSEUDOPC $", " {", "\t}\n", "!BYTE", "!WORD", "+2", "", "", "", "",
     ';', Letters::small, false, true, "!FILL", "*"},
    {"xa", "xa -o {bin} {asm}", "",
     "", "\t* = $", "\t* = $", "", "", ".BYT", ".WORD", "", "!", "*", "", "", ';', Letters::small, false, true, ".DSB", "*"},
    // rorg moves the addresses without moving the file position, as org would.
    {"dasm", "dasm {asm} -f3 -o{bin}", "",
     "\tPROCESSOR 6502\n", "\tORG $", "\tRORG $", "", "", ".BYTE", ".WORD", ".W", "", "*", "", "", ';',
     Letters::small, false, true, "DS.B", "."},
}};
// clang-format on

inline const Syntax* find_syntax(std::string_view name) {
    for (const Syntax& s : syntaxes)
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace seamwalk
