#!/usr/bin/env node
// Runs an iNES ROM in jsnes for a number of frames of input made from a
// seed, and writes each frame's hash and, when asked, a code/data log of its
// PRG ROM in FCEUX's or Mesen's layout.
//
//   node run.js ROM [--frames N] [--seed S] [--hashes FILE] [--audio]
//                   [--fceux FILE] [--mesen FILE]
//
// Without --hashes the hashes go to standard output, one a line.
"use strict";

const crypto = require("crypto");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { opcodes } = require("./opcodes");

// jsnes as .ci/run installs it, out of the source tree; KIT_JSNES names
// another folder holding its node_modules.
function jsnesFolder() {
  return process.env.KIT_JSNES || path.join(os.homedir(), ".cache", "famikit", "jsnes");
}

function loadJsnes() {
  try {
    return require(require.resolve("jsnes", { paths: [jsnesFolder()] }));
  } catch (e) {
    return null;
  }
}

// The buttons held in a frame: the same for the same seed and frame, held
// for 6 frames at a time so that a game sees presses and releases. Start
// and Select are pressed less often, or a game would stay in its menus.
function buttons(seed, frame) {
  let h = (Math.imul(seed | 0, 0x9e3779b1) ^ Math.imul(Math.floor(frame / 6) + 1, 0x85ebca6b)) >>> 0;
  h = Math.imul(h ^ (h >>> 16), 0x7feb352d) >>> 0;
  h = Math.imul(h ^ (h >>> 15), 0x846ca68b) >>> 0;
  h = (h ^ (h >>> 16)) >>> 0;
  let held = h & 0xf3;  // A, B and the pad
  if (((h >>> 8) & 7) === 0) held |= 0x08;  // Start
  if (((h >>> 11) & 15) === 0) held |= 0x04;  // Select
  // Up and down, or left and right, at once: no pad can.
  if ((held & 0x30) === 0x30) held &= ~0x20;
  if ((held & 0xc0) === 0xc0) held &= ~0x80;
  return held;
}

function parseRom(bytes) {
  if (bytes.length < 16 || bytes.toString("latin1", 0, 4) !== "NES\x1a") throw new Error("not an iNES ROM");
  const trainer = bytes[6] & 4 ? 512 : 0;
  const prgSize = bytes[4] * 16384;
  const prgOffset = 16 + trainer;
  return { prgOffset, prgSize, chrSize: bytes[5] * 8192 };
}

// Hooks jsnes's CPU to report every instruction: its address, the PRG ROM
// reads and RAM writes it made, and where the CPU went next. The hooks
// only watch: the cycles each instruction returns are jsnes's own.
function watch(nes, onInstruction) {
  const cpu = nes.cpu, mmap = nes.mmap;
  const load = mmap.load.bind(mmap), write = mmap.write.bind(mmap), cpuWrite = cpu.write.bind(cpu);
  const emulate = cpu.emulate.bind(cpu);
  let inside = false, fetch = -1, reads = [], writes = [], interruptReads = [];
  mmap.load = (address) => {
    address &= 0xffff;
    if (inside && fetch < 0 && address === ((cpu.REG_PC + 1) & 0xffff)) fetch = address;
    else if (!inside) onInstruction.dmc && onInstruction.dmc(address);
    else (fetch < 0 ? interruptReads : reads).push(address);
    return load(address);
  };
  const noteWrite = (address, value) => {
    if (inside) writes.push([address & 0xffff, value]);
  };
  mmap.write = (address, value) => {
    noteWrite(address, value);
    return write(address, value);
  };
  cpu.write = (address, value) => {
    if (address < 0x2000) noteWrite(address, value);
    return cpuWrite(address, value);
  };
  cpu.emulate = () => {
    const interrupt = cpu.irqRequested ? cpu.irqType : -1;
    const x = cpu.REG_X, y = cpu.REG_Y, spBefore = cpu.REG_SP;
    inside = true;
    fetch = -1;
    reads = [];
    writes = [];
    interruptReads = [];
    const cycles = emulate();
    inside = false;
    onInstruction({
      pc: fetch, interrupt, interruptReads, reads, writes, next: (cpu.REG_PC + 1) & 0xffff, x, y, spBefore,
    });
    return cycles;
  };
}

// Code/data logs of the PRG ROM as the two emulators lay them out.
class CodeDataLog {
  constructor(nes, prgSize, chrSize) {
    this.prgSize = prgSize;
    this.chrSize = chrSize;
    this.fceux = new Uint8Array(prgSize);
    this.mesen = new Uint8Array(prgSize);
    this.mem = nes.cpu.mem;
    this.indirect = false;
  }
  offset(address) {
    return address >= 0x8000 ? (address - 0x8000) % this.prgSize : -1;
  }
  // FCEUX keeps the 8 KiB bank of $8000-$FFFF an access was in, in bits 2-3.
  bank(address) {
    return ((address >> 13) & 3) << 2;
  }
  data(address, bits) {
    const o = this.offset(address);
    if (o < 0) return;
    this.fceux[o] |= 0x02 | bits | this.bank(address);
    this.mesen[o] |= 0x02 | bits;
  }
  dmc(address) {
    this.data(address, 0x40);
  }
  instruction(step) {
    for (const a of step.interruptReads) this.data(a, 0);
    const pc = step.pc, o = this.offset(pc);
    if (o < 0) {
      this.indirect = false;
      return;
    }
    const op = opcodes[this.mem[pc]];
    const length = op ? op.length : 1;
    // Code: every byte for FCEUX, with 10 on those of an instruction an
    // indirect jump led to; the first byte for Mesen.
    for (let k = 0; k < length; ++k) {
      const ok = this.offset((pc + k) & 0xffff);
      if (ok >= 0) this.fceux[ok] |= 0x01 | (this.indirect ? 0x10 : 0) | this.bank(pc + k);
    }
    this.mesen[o] |= 0x01;
    // The reads of the instruction's own bytes are its operand's (jsnes
    // reads an immediate operand again as ADC and SBC work); the rest is
    // data, read through a pointer in the indirect modes.
    const pointer = op && (op.mode === "izx" || op.mode === "izy") ? 0x20 : 0;
    for (const a of step.reads) if (((a - pc) & 0xffff) >= length) this.data(a, pointer);
    this.indirect = op !== null && op.mode === "ind";
    if (!op) return;
    // Mesen's jump targets (taken branches, JMP) and subroutine entries.
    const fallThrough = (pc + length) & 0xffff;
    const target = this.offset(step.next);
    if (target < 0) return;
    if (op.mnemonic === "jsr") this.mesen[target] |= 0x80;
    else if (op.mnemonic === "jmp" || (op.mode === "rel" && step.next !== fallThrough)) this.mesen[target] |= 0x10;
  }
  // The file: PRG flags, then CHR flags (not logged here: all zero).
  file(layout) {
    return Buffer.concat([Buffer.from(layout === "fceux" ? this.fceux : this.mesen), Buffer.alloc(this.chrSize)]);
  }
}

class Stopped extends Error {}

// Runs `rom` (a Buffer) for `frames` frames of the seed's input. Returns the
// frame hashes and, with options.log, the log; options.onStart,
// options.onInstruction and options.onFrame watch the run.
function run(rom, options) {
  const jsnes = loadJsnes();
  if (!jsnes) throw new Error(`no jsnes in ${jsnesFolder()}`);
  const layout = parseRom(rom);
  const hashes = [];
  let audio = options.audio ? crypto.createHash("sha1") : null;
  const nes = new jsnes.NES({
    onFrame: (buffer) => hashes.push(crypto.createHash("sha1").update(Int32Array.from(buffer)).digest("hex")),
    onAudioSample: audio ? (l, r) => audio.update(Float32Array.of(l, r)) : null,
    emulateSound: options.audio === true,
  });
  // jsnes stops at an opcode it does not know, through a method it lacks.
  nes.stop = () => {
    throw new Stopped(`jsnes stopped at $${(nes.cpu.REG_PC + 1).toString(16)}`);
  };
  nes.loadROM(rom.toString("binary"));
  if (options.onStart) options.onStart(nes);
  let log = null;
  if (options.log || options.onInstruction) {
    log = options.log ? new CodeDataLog(nes, layout.prgSize, layout.chrSize) : null;
    const each = (step) => {
      if (log) log.instruction(step);
      if (options.onInstruction) options.onInstruction(step);
    };
    each.dmc = (address) => log && log.dmc(address);
    watch(nes, each);
  }
  let held = 0, stopped = null;
  for (let frame = 0; frame < options.frames; ++frame) {
    const now = buttons(options.seed, frame);
    for (let b = 0; b < 8; ++b) {
      const bit = 1 << b;
      if ((now & bit) && !(held & bit)) nes.buttonDown(1, b);
      if (!(now & bit) && (held & bit)) nes.buttonUp(1, b);
    }
    held = now;
    if (options.onFrame) options.onFrame(frame);
    try {
      nes.frame();
    } catch (e) {
      if (!(e instanceof Stopped)) throw e;
      stopped = `${e.message} in frame ${frame}`;
      break;
    }
  }
  return { hashes, audio: audio ? audio.digest("hex") : null, log, nes, layout, stopped };
}

function main(argv) {
  const args = { frames: 3000, seed: 1 };
  let rom = null;
  for (let k = 0; k < argv.length; ++k) {
    const a = argv[k];
    if (a === "--audio") args.audio = true;
    else if (["--frames", "--seed", "--hashes", "--fceux", "--mesen"].includes(a) && k + 1 < argv.length)
      args[a.slice(2)] = argv[++k];
    else if (!a.startsWith("--") && rom === null) rom = a;
    else {
      process.stderr.write(`run.js: unknown argument '${a}'\n`);
      return 1;
    }
  }
  if (rom === null) {
    process.stderr.write("usage: run.js ROM [--frames N] [--seed S] [--hashes FILE] [--audio] [--fceux FILE] [--mesen FILE]\n");
    return 1;
  }
  const result = run(fs.readFileSync(rom), {
    frames: Number(args.frames), seed: Number(args.seed), audio: args.audio, log: Boolean(args.fceux || args.mesen),
  });
  const text = result.hashes.join("\n") + "\n" + (result.audio ? `audio ${result.audio}\n` : "");
  if (args.hashes) fs.writeFileSync(args.hashes, text);
  else process.stdout.write(text);
  if (args.fceux) fs.writeFileSync(args.fceux, result.log.file("fceux"));
  if (args.mesen) fs.writeFileSync(args.mesen, result.log.file("mesen"));
  return 0;
}

module.exports = { run, buttons, parseRom, loadJsnes, jsnesFolder };

if (require.main === module) {
  try {
    process.exitCode = main(process.argv.slice(2));
  } catch (e) {
    process.stderr.write(`run.js: ${e.message}\n`);
    process.exitCode = 1;
  }
}
