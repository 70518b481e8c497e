// The documented 6502 opcodes: mnemonic and addressing mode, for the log's
// instruction lengths and the trace's disassembly.
"use strict";

const modeLength = {
  imp: 1, acc: 1, imm: 2, zp: 2, zpx: 2, zpy: 2, izx: 2, izy: 2, rel: 2,
  abs: 3, abx: 3, aby: 3, ind: 3,
};

// Rows of "opcode mnemonic mode".
const rows = `
69 adc imm|65 adc zp|75 adc zpx|6d adc abs|7d adc abx|79 adc aby|61 adc izx|71 adc izy
29 and imm|25 and zp|35 and zpx|2d and abs|3d and abx|39 and aby|21 and izx|31 and izy
0a asl acc|06 asl zp|16 asl zpx|0e asl abs|1e asl abx
90 bcc rel|b0 bcs rel|f0 beq rel|30 bmi rel|d0 bne rel|10 bpl rel|50 bvc rel|70 bvs rel
24 bit zp|2c bit abs|00 brk imp
18 clc imp|d8 cld imp|58 cli imp|b8 clv imp
c9 cmp imm|c5 cmp zp|d5 cmp zpx|cd cmp abs|dd cmp abx|d9 cmp aby|c1 cmp izx|d1 cmp izy
e0 cpx imm|e4 cpx zp|ec cpx abs|c0 cpy imm|c4 cpy zp|cc cpy abs
c6 dec zp|d6 dec zpx|ce dec abs|de dec abx|ca dex imp|88 dey imp
49 eor imm|45 eor zp|55 eor zpx|4d eor abs|5d eor abx|59 eor aby|41 eor izx|51 eor izy
e6 inc zp|f6 inc zpx|ee inc abs|fe inc abx|e8 inx imp|c8 iny imp
4c jmp abs|6c jmp ind|20 jsr abs
a9 lda imm|a5 lda zp|b5 lda zpx|ad lda abs|bd lda abx|b9 lda aby|a1 lda izx|b1 lda izy
a2 ldx imm|a6 ldx zp|b6 ldx zpy|ae ldx abs|be ldx aby
a0 ldy imm|a4 ldy zp|b4 ldy zpx|ac ldy abs|bc ldy abx
4a lsr acc|46 lsr zp|56 lsr zpx|4e lsr abs|5e lsr abx|ea nop imp
09 ora imm|05 ora zp|15 ora zpx|0d ora abs|1d ora abx|19 ora aby|01 ora izx|11 ora izy
48 pha imp|08 php imp|68 pla imp|28 plp imp
2a rol acc|26 rol zp|36 rol zpx|2e rol abs|3e rol abx
6a ror acc|66 ror zp|76 ror zpx|6e ror abs|7e ror abx
40 rti imp|60 rts imp
e9 sbc imm|e5 sbc zp|f5 sbc zpx|ed sbc abs|fd sbc abx|f9 sbc aby|e1 sbc izx|f1 sbc izy
38 sec imp|f8 sed imp|78 sei imp
85 sta zp|95 sta zpx|8d sta abs|9d sta abx|99 sta aby|81 sta izx|91 sta izy
86 stx zp|96 stx zpy|8e stx abs|84 sty zp|94 sty zpx|8c sty abs
aa tax imp|a8 tay imp|ba tsx imp|8a txa imp|9a txs imp|98 tya imp`;

const opcodes = new Array(256).fill(null);
for (const row of rows.split(/[|\n]/)) {
  const [hex, mnemonic, mode] = row.trim().split(" ");
  if (!hex) continue;
  opcodes[parseInt(hex, 16)] = { mnemonic, mode, length: modeLength[mode] };
}

const hex2 = (v) => v.toString(16).padStart(2, "0");
const hex4 = (v) => v.toString(16).padStart(4, "0");

// One instruction as text, read by `peek(address)`.
function disassemble(peek, pc) {
  const op = opcodes[peek(pc)];
  if (!op) return `$${hex4(pc)}  .byte $${hex2(peek(pc))}`;
  const lo = peek((pc + 1) & 0xffff), word = lo | (peek((pc + 2) & 0xffff) << 8);
  const operand = {
    imp: "", acc: " a", imm: ` #$${hex2(lo)}`, zp: ` $${hex2(lo)}`, zpx: ` $${hex2(lo)},x`,
    zpy: ` $${hex2(lo)},y`, izx: ` ($${hex2(lo)},x)`, izy: ` ($${hex2(lo)}),y`,
    rel: ` $${hex4((pc + 2 + ((lo ^ 0x80) - 0x80)) & 0xffff)}`,
    abs: ` $${hex4(word)}`, abx: ` $${hex4(word)},x`, aby: ` $${hex4(word)},y`, ind: ` ($${hex4(word)})`,
  }[op.mode];
  return `$${hex4(pc)}  ${op.mnemonic}${operand}`;
}

module.exports = { opcodes, disassemble, hex2, hex4 };
