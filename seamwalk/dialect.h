#pragma once

// The assemblers seamwalk writes source for, one row each: a further
// assembler is a further row, read by the one source writer.

#include <array>
#include <string_view>

#include "seamwalk/opcodes.h"

namespace seamwalk {

struct Dialect {
    std::string_view name;  // as --syntax takes it
    // The command that assembles the source, for the comment at the top:
    // {asm} stands for the source's name, {bin} for the binary's, {obj} for
    // an object file's.
    std::string_view command;
    std::string_view note;      // a further comment line, or empty
    std::string_view start;     // lines before the first origin
    std::string_view origin;    // up to the address, "$" included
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
    char comment;
    Letters letters;
};

// clang-format off
inline constexpr std::array<Dialect, 4> dialects{{
    {"ca65", "ca65 {asm} -o {obj} && ld65 -t none -D __STACKSTART__=0x7FFFFFFF -o {bin} {obj}",
     "ld65 -t none needs no config file, and gives the bytes from the first .org on and nothing else; the large "
     "__STACKSTART__ makes its memory area room for any length",
     "", "\t.ORG $", "\t.ORG $", "", "", ".BYTE", ".WORD", "", "a:", "*", ":", ';', Letters::small},
    // acme's output buffer is 64 KiB and its program counter may not pass
    // $FFFF, so the file position starts at 0 and the addresses are a
    // pseudo program counter of their own.
    {"acme", "acme --cpu 6502 -f plain -o {bin} {asm}", "",
     "\t* = $0000\n", "\t!PSEUDOPC $", "\t}\n\t!PSEUDOPC $", " {", "\t}\n", "!BYTE", "!WORD", "+2", "", "", "", ';',
     Letters::small},
    {"xa", "xa -o {bin} {asm}", "",
     "", "\t* = $", "\t* = $", "", "", ".BYT", ".WORD", "", "!", "*", "", ';', Letters::small},
    // rorg moves the addresses without moving the file position, as org would.
    {"dasm", "dasm {asm} -f3 -o{bin}", "",
     "\tPROCESSOR 6502\n", "\tORG $", "\tRORG $", "", "", ".BYTE", ".WORD", ".W", "", "*", "", ';', Letters::small},
}};
// clang-format on

inline const Dialect* find_dialect(std::string_view name) {
    for (const Dialect& d : dialects)
        if (d.name == name) return &d;
    return nullptr;
}

}  // namespace seamwalk
