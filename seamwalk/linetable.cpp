/*
 * Lays out one syntax's texts so that the line writer need only copy them: each opcode's text
 * before and after its operand, then the directives, in the syntax's letter case. The table keeps
 * a pointer to the syntax it is given, so that syntax must outlive it.
 */
#include "seamwalk/linetable.h"

#include "seamwalk/lower.h"

namespace seamwalk {

namespace {

std::string lowered(std::string_view text, Letters letters) {
    std::string s(text);
    if (letters == Letters::small) lower(s.data(), s.size());
    return s;
}

constexpr bool is_absolute(Mode mode) {
    return mode == Mode::absolute || mode == Mode::absolute_x || mode == Mode::absolute_y;
}

}  // namespace

LineTable make_line_table(const Syntax& s) {
    LineTable t;
    t.syntax = &s;
    for (std::size_t i = 0; i < 256; ++i) {
        const Op& op = opcodes[i];
        const Form f = form(op.mode);
        OpText& p = t.ops[i];
        const std::string open(f.head);
        // The opening without its first character, as the forced form puts a blank of its own
        // after the mnemonic's mark.
        const std::string after = open.substr(open.empty() ? 0 : 1);
        const std::string head = lowered(std::string(op.mnemonic) + open, s.letters);
        const std::string forced = lowered(std::string(op.mnemonic) + std::string(s.mnemonic_mark) +
                                               (open.empty() ? "" : " ") + after + std::string(s.operand_mark),
                                           s.letters);
        // A Text<16> cuts off whatever passes 16 bytes, so head, tab and marks together must fit.
        p.head = Text<16>(head);
        p.lines[0] = Text<16>("\t" + head);
        p.lines[1] = Text<16>("\t" + forced);
        p.operand = f.operand;
        p.forceable = is_absolute(op.mode);
        p.refers = op.label == Label::label;
        p.invalid = op.mode == Mode::invalid;
        // A branch's target does not count here, nor does an immediate byte.
        p.addresses = f.operand == Operand::word || (f.operand == Operand::byte && op.mode != Mode::immediate);
        const std::uint32_t digits = f.operand == Operand::byte ? 2 : f.operand == Operand::none ? 0 : 4;
        p.number = digits == 0 ? 0 : 1 + digits;
        const std::string ending = lowered(f.tail, s.letters) + (f.ends_run ? "\r\n\r\n" : "\r\n");
        // The word holds eight bytes while the length counts them all, so a run's end, with four
        // bytes of breaks, leaves four for the tail.
        p.tail_word = text_word(ending);
        p.tail_length = static_cast<std::uint32_t>(ending.size());
        // Two characters' worth of bits: 0x12 gives the digits "0012", and the shift leaves "12".
        p.drop = digits == 2 ? 16 : 0;
        p.value_mask = f.operand == Operand::byte ? 0xFF : f.operand == Operand::word ? 0xFFFF : 0;
    }
    t.origin = lowered(s.origin, s.letters);
    // Written as it stands in the hot loop, so with its CR LF in place.
    for (char c : lowered(s.reorigin, s.letters)) {
        if (c == '\n') t.reorigin += '\r';
        t.reorigin += c;
    }
    t.origin_end = Text<16>(lowered(s.origin_end, s.letters));
    t.start = lowered(s.start, s.letters);
    t.end = lowered(s.end, s.letters);
    t.data[0] = Text<16>(lowered(s.byte, s.letters));
    t.data[1] = Text<16>(lowered(s.word, s.letters));
    for (std::size_t i = 0; i < 2; ++i) {
        std::string line = "\t";
        line += t.data[i].view();
        line += " $";
        t.data_lines[i] = Text<16>(line);
    }
    // Needs data_lines[0] filled above, which already has its tab and "$".
    t.bad_op = Text<16>(s.bad_op.empty() ? std::string(t.data_lines[0].view()) : "\t" + lowered(s.bad_op, s.letters));
    t.label_end = Text<16>(s.label_end);
    t.fill_line = Text<16>("\t" + lowered(s.fill, s.letters) + " ");
    t.pc = s.pc;
    // For numbers only: label digits stay upper case.
    t.pairs = s.letters == Letters::small ? &kit::lower_hex : &kit::upper_hex;
    return t;
}

}  // namespace seamwalk
