#!/usr/bin/env node
// Where a relocated game plays differently, why: runs the original and the
// relocated game on the same input, every address of the relocated one past
// its inserted `nop` taken one back, and prints the first PRG ROM read or
// jump that differs, with the instructions that stored the pointer it read
// through or pushed the address it returned to.
//
//   node diagnose.js ORIGINAL.nes RELOCATED.nes [--frames N] [--seed S]
//
// The main code and the interrupt handlers are compared each on its own:
// the relocated game's extra cycles let an NMI come an instruction or two
// later, and a wait loop spin once more, without anything being wrong.
"use strict";

const fs = require("fs");
const { run, parseRom } = require("./run");
const { opcodes, disassemble, hex2, hex4 } = require("./opcodes");

function parseArgs(argv) {
  const args = { frames: 3000, seed: 1, roms: [] };
  for (let k = 0; k < argv.length; ++k) {
    const a = argv[k];
    if ((a === "--frames" || a === "--seed") && k + 1 < argv.length) args[a.slice(2)] = Number(argv[++k]);
    else if (!a.startsWith("--")) args.roms.push(a);
    else throw new Error(`unknown argument '${a}'`);
  }
  if (args.roms.length !== 2) throw new Error("usage: diagnose.js ORIGINAL.nes RELOCATED.nes [--frames N] [--seed S]");
  return args;
}

// Where the `nop` went: the place that leaves the fewest bytes differing
// before it and after it (one back). Operands of labels past it differ
// too, but far fewer.
function findNop(original, relocated) {
  const n = original.length;
  const before = new Int32Array(n + 1), after = new Int32Array(n + 1);
  for (let k = 0; k < n; ++k) before[k + 1] = before[k] + (original[k] !== relocated[k] ? 1 : 0);
  for (let k = n - 1; k >= 0; --k) after[k] = after[k + 1] + (k + 1 < n && original[k] !== relocated[k + 1] ? 1 : 0);
  let best = -1, bestCost = Infinity;
  for (let k = 0; k < n; ++k) {
    if (relocated[k] !== 0xea) continue;
    const cost = before[k] + after[k];
    if (cost < bestCost) [best, bestCost] = [k, cost];
  }
  return best;
}

// Traces a run: the reads of PRG ROM as data and the jumps, each in the
// stream of the main code or of the interrupt it came in, with every
// RAM byte's last writer and the instructions that led to it.
function trace(rom, frames, seed, back) {
  const streams = [[], []];
  const writers = new Array(0x800).fill(null);
  const recent = [];
  let level = 0, frame = 0, count = 0, mem = null;
  const onInstruction = (step) => {
    ++count;
    const pc = step.pc;
    if (pc < 0) return;
    const op = opcodes[mem[pc]];
    if (step.interrupt >= 0 && step.interrupt !== 2) {
      const vector = step.interrupt === 1 ? 0xfffa : 0xfffe;
      if (pc === (mem[vector] | (mem[vector + 1] << 8))) level = 1;
    }
    recent.push(pc);
    if (recent.length > 5) recent.shift();
    const here = back(pc);
    const stream = streams[level];
    const at = { frame, count, pc, here };
    if (here >= 0 && op) {
      for (const a of step.reads) {
        // Its own bytes are its operand's, however often jsnes reads them.
        if (a < 0x8000 || ((a - pc) & 0xffff) < op.length) continue;
        stream.push({ ...at, kind: "reads", to: a, key: `${here} reads ${back(a)}`, value: mem[a], x: step.x, y: step.y });
      }
      if (["jsr", "jmp", "rts"].includes(op.mnemonic)) {
        const to = step.next;
        const where = to >= 0x8000 ? back(to) : to;
        stream.push({ ...at, kind: op.mnemonic === "rts" ? "returns to" : "jumps to", to, key: `${here} to ${where}`,
          sp: step.spBefore });
      }
    }
    for (const [a, value] of step.writes)
      if (a < 0x2000) writers[a & 0x7ff] = { pc, frame, value, recent: recent.slice() };
    if (op && op.mnemonic === "rti") level = 0;
    // Writers are looked up when an event is printed, so each event keeps
    // the writers of its pointer or stack slots as they were then.
    const last = stream[stream.length - 1];
    if (last && last.count === count && !last.writers) last.writers = pointerWriters(op, step, last, writers, mem);
  };
  const result = run(rom, {
    frames, seed,
    onInstruction,
    onFrame: (f) => {
      frame = f;
    },
    onStart: (nes) => {
      mem = nes.cpu.mem;
    },
  });
  return { streams, mem: result.nes.cpu.mem };
}

// The RAM bytes an event went through: a pointer's two bytes, or the two
// stack slots an RTS took its address from.
function pointerWriters(op, step, event, writers, mem) {
  const pick = (addresses) => addresses.map((a) => ({ address: a, writer: writers[a & 0x7ff] }));
  if (!op) return [];
  if (op.mnemonic === "rts") return pick([0x100 | ((step.spBefore + 1) & 0xff), 0x100 | ((step.spBefore + 2) & 0xff)]);
  const lo = mem[(event.pc + 1) & 0xffff];
  if (op.mode === "izy") return pick([lo, (lo + 1) & 0xff]);
  if (op.mode === "izx") return pick([(lo + event.x) & 0xff, (lo + event.x + 1) & 0xff]);
  if (op.mode === "ind") {
    const word = lo | (mem[(event.pc + 2) & 0xffff] << 8);
    if (word < 0x2000) return pick([word, (word & 0xff00) | ((word + 1) & 0xff)]);
  }
  return [];
}

function firstMismatch(a, b) {
  const n = Math.min(a.length, b.length);
  for (let k = 0; k < n; ++k) if (a[k].key !== b[k].key) return k;
  return a.length === b.length ? -1 : n;
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const [original, relocated] = args.roms.map((f) => fs.readFileSync(f));
  const layout = parseRom(original), other = parseRom(relocated);
  if (layout.prgSize !== other.prgSize) throw new Error("the two games' PRG ROMs differ in size");
  const prg = (rom, l) => rom.subarray(l.prgOffset, l.prgOffset + l.prgSize);
  const nop = findNop(prg(original, layout), prg(relocated, other));
  if (nop < 0) throw new Error("the relocated game has no inserted nop");
  const size = layout.prgSize, vectors = size - 6;
  const org = 0x10000 - size;
  // A relocated address as the original has it; -1 for the nop itself.
  const back = (a) => {
    if (a < 0x8000) return a;
    const o = (a - 0x8000) % size, base = a - o;
    if (o === nop) return -1;
    return o > nop && o < vectors ? base + o - 1 : a;
  };
  const same = (a) => a;

  const first = (frames) => {
    const a = run(original, { frames, seed: args.seed }).hashes, b = run(relocated, { frames, seed: args.seed }).hashes;
    for (let k = 0; k < Math.min(a.length, b.length); ++k) if (a[k] !== b[k]) return k;
    return a.length === b.length ? -1 : Math.min(a.length, b.length);
  };
  const differs = first(args.frames);
  console.log(`nop inserted at $${hex4(org + nop)}; addresses of the relocated game from $${hex4(org + nop + 1)} to` +
    ` $${hex4(org + vectors - 1)} are taken one back`);
  if (differs < 0) {
    console.log(`the frames are the same for ${args.frames} frames`);
    return 0;
  }
  console.log(`the frames differ from frame ${differs}`);
  const frames = differs + 1;
  const a = trace(original, frames, args.seed, same), b = trace(relocated, frames, args.seed, back);
  const peekA = (x) => a.mem[x & 0xffff], peekB = (x) => b.mem[x & 0xffff];
  const names = ["main code", "interrupt handler"];
  let found = null;
  for (let level = 0; level < 2; ++level) {
    const k = firstMismatch(a.streams[level], b.streams[level]);
    if (k < 0) continue;
    const ea = a.streams[level][k], eb = b.streams[level][k];
    const when = Math.min(ea ? ea.frame : Infinity, eb ? eb.frame : Infinity);
    if (!found || when < found.when) found = { level, k, ea, eb, when };
  }
  if (!found) {
    console.log(`no PRG ROM read or jump differs up to frame ${differs}: the cause is in RAM, the registers or timing`);
    return 1;
  }
  const { level, k, ea, eb } = found;
  const describe = (e, peek, mapped) => {
    if (!e) return "(nothing: the stream ended)";
    const where = mapped && e.here !== e.pc ? ` (original $${hex4(e.here)})` : "";
    const to = e.kind === "reads" ? `$${hex4(e.to)} = $${hex2(e.value)}` : `$${hex4(e.to)}`;
    const toBack = mapped && e.to >= 0x8000 && back(e.to) !== e.to ? ` (original $${hex4(back(e.to))})` : "";
    return `${disassemble(peek, e.pc).padEnd(22)}${where}  ${e.kind} ${to}${toBack}, frame ${e.frame}`;
  };
  console.log(`first difference in the ${names[level]}, its event ${k}:`);
  const stream = a.streams[level];
  for (let j = Math.max(0, k - 3); j < k; ++j) console.log(`  both:      ${describe(stream[j], peekA, false)}`);
  console.log(`  original:  ${describe(ea, peekA, false)}`);
  console.log(`  relocated: ${describe(eb, peekB, true)}`);
  for (const [name, e, peek] of [["original", ea, peekA], ["relocated", eb, peekB]]) {
    if (!e || !e.writers || e.writers.length === 0) continue;
    console.log(`the bytes it went through, in the ${name}:`);
    for (const { address, writer } of e.writers) {
      if (!writer) {
        console.log(`  $${hex4(address)}: never written`);
        continue;
      }
      console.log(`  $${hex4(address)} = $${hex2(writer.value)}, stored in frame ${writer.frame} by the last of:`);
      for (const pc of writer.recent) console.log(`      ${disassemble(peek, pc)}`);
    }
  }
  return 1;
}

try {
  process.exitCode = main();
} catch (e) {
  process.stderr.write(`diagnose.js: ${e.message}\n`);
  process.exitCode = 1;
}
