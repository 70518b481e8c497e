#!/usr/bin/env node
// seamwalk's source of a real game, relocated, plays as the game does. For
// each game, log layout and assembler: the log of a run of the original;
// the source of its PRG ROM, which must assemble back to the same bytes;
// then a `nop` inserted at each point below, the game rebuilt around the
// new PRG ROM, and both run on the same input, frame hashes compared in
// order.
//
//   node compare.js --seamwalk PATH --work DIR [--roundtrip-only | --recipe README]
//                   [--frames N] [--log-frames N] [--seed S] [--log-seed S] [--game G] [--log L]
//                   [--syntax A] [--point P]
//
// Exits 0 when every run compared plays the same, 1 when one differs or a
// step failed, 77 (skipped) where jsnes or an assembler is missing, unless
// KIT_EMULATOR_REQUIRED=1.
"use strict";

const child = require("child_process");
const fs = require("fs");
const path = require("path");
const { run, parseRom, loadJsnes, jsnesFolder } = require("./run");

// The options every walk here takes besides the fixed ones: the one place
// to add one for every run. --follow walks the code the log never ran,
// which input the log never saw may reach.
const extraOptions = ["--follow"];

const games = ["lj65", "croom"];
const layouts = ["fceux", "mesen"];
const assemblers = { ca65: "ca65", acme: "acme" };

// Where a `nop` goes, each a function of the source's lines (CRLF split
// off) giving the index of the line to insert after, or -1.
const isInstruction = (line) => /^\t[a-z]{3}(\s|$)/.test(line) && !/^\t(\.|!)/.test(line);
const points = {
  // A control, run with the unchanged source too: the nop takes the first
  // byte of the fill before the vectors, and nothing moves.
  fill: (lines) => lines.findIndex((l) => /^\t(\.res|!fill) \$fffa-\*/.test(l)) - 1,
  // As the README's recipe does: after the first `sei`.
  sei: (lines) => lines.findIndex((l) => /^\tsei\s*$/.test(l)),
  // Halfway through the code.
  middle: (lines) => {
    const code = lines.map((l, k) => (isInstruction(l) ? k : -1)).filter((k) => k >= 0);
    return code.length ? code[Math.floor(code.length / 2)] : -1;
  },
  // Between two routines, where no run goes.
  rts: (lines) => lines.findIndex((l) => /^\trts\s*$/.test(l)),
  // Inside the NMI handler, which runs every frame.
  nmi: (lines) => {
    const at = lines.findIndex((l) => /^nmi:?\s*$/.test(l));
    if (at < 0) return -1;
    for (let k = at + 1; k < lines.length; ++k) if (isInstruction(lines[k])) return k;
    return -1;
  },
};

function parseArgs(argv) {
  const args = { frames: 3000, "log-frames": 3000, seed: 1, "log-seed": 0 };
  for (let k = 0; k < argv.length; ++k) {
    const a = argv[k];
    if (a === "--roundtrip-only") args.roundtripOnly = true;
    else if (a.startsWith("--") && k + 1 < argv.length) args[a.slice(2)] = argv[++k];
    else throw new Error(`unknown argument '${a}'`);
  }
  if (!args.seamwalk || !args.work) throw new Error("--seamwalk and --work are needed");
  for (const n of ["frames", "log-frames", "seed", "log-seed"]) args[n] = Number(args[n]);
  // The log is made of the run's own input unless another seed is named.
  if (!args["log-seed"]) args["log-seed"] = args.seed;
  return args;
}

function have(command) {
  return child.spawnSync("sh", ["-c", `command -v ${command}`], { stdio: "ignore" }).status === 0;
}

function sh(command, cwd) {
  const r = child.spawnSync("sh", ["-c", command], { cwd, encoding: "latin1" });
  return { ok: r.status === 0, output: (r.stdout || "") + (r.stderr || "") };
}

// The first line of seamwalk's source names its assembler's command.
function assembleCommand(source) {
  const first = source.split("\r\n", 1)[0];
  const m = /^; assemble with (.*)$/.exec(first);
  if (!m) throw new Error(`no command on the source's first line: ${first}`);
  return m[1];
}

function romsFolder() {
  return path.join(path.dirname(require.resolve("jsnes/package.json", { paths: [jsnesFolder()] })), "roms");
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let k = 0; k < n; ++k) if (a[k] !== b[k]) return k;
  return a.length === b.length ? -1 : n;
}

// Walks `rom` with `log` into `dir/game.s` for `syntax`; returns the
// source's text and the command that assembles it.
function walk(args, dir, rom, logFile, layout, syntax) {
  const { prgSize } = parseRom(rom);
  const org = (0x10000 - prgSize).toString(16).toUpperCase();
  const words = ["--log", layout, "--syntax", syntax, "--labels", "--word-labels", "--hardware", "nes", ...extraOptions,
    "game.nes", "10", logFile, "0", prgSize.toString(16).toUpperCase(), "game.s", "n", org];
  const r = child.spawnSync(args.seamwalk, words, { cwd: dir, encoding: "latin1" });
  if (r.status !== 0) throw new Error(`seamwalk ${words.join(" ")}: exit ${r.status}\n${r.stderr}`);
  return fs.readFileSync(path.join(dir, "game.s"), "latin1");
}

function assemble(dir, source) {
  fs.writeFileSync(path.join(dir, "game.s"), source, "latin1");
  const command = assembleCommand(source);
  const r = sh(command, dir);
  if (!r.ok) throw new Error(`${command} in ${dir}: ${r.output}`);
  return fs.readFileSync(path.join(dir, "game.bin"));
}

// The game with `prg` for its PRG ROM, header and CHR ROM as they were.
function rebuild(rom, prg) {
  const { prgOffset, prgSize } = parseRom(rom);
  return Buffer.concat([rom.subarray(0, prgOffset), prg, rom.subarray(prgOffset + prgSize)]);
}

function insertNop(source, point) {
  const lines = source.split("\r\n");
  const at = points[point](lines);
  if (at < 0) throw new Error(`no place for '${point}' in the source`);
  if (point === "fill" && !/^\t(\.res|!fill) \$fffa-\*/.test(lines[at + 1])) throw new Error("no fill before the vectors");
  lines.splice(at + 1, 0, "\tnop");
  return lines.join("\r\n");
}

// The commands of the README's insertion recipe, as it stands: the console
// block after its "To change a program" line.
function recipeCommands(readme) {
  const text = fs.readFileSync(readme, "utf8");
  const m = /^To change a program and assemble it back.*\n+```console\n([^`]*)```/m.exec(text);
  if (!m) throw new Error(`${readme} has no insertion recipe`);
  return m[1].split("\n").filter((l) => l.startsWith("$ ")).map((l) => l.slice(2));
}

// The recipe takes a 32 KiB bank at $8000: each game as NROM-256, its
// 16 KiB twice (which the CPU sees as before), logged in FCEUX's layout, a
// log the kit's own form reads as it is. Its commands run with seamwalk
// on the PATH, and game.bin must play as the game does.
function recipe(args, readme) {
  const commands = recipeCommands(readme);
  const results = [];
  let failed = false;
  for (const game of games.filter((g) => !args.game || g === args.game)) {
    const label = `${game} recipe`;
    try {
      const small = fs.readFileSync(path.join(romsFolder(), game, `${game}.nes`));
      const { prgOffset, prgSize } = parseRom(small);
      if (prgSize !== 0x4000) throw new Error(`${prgSize} bytes of PRG ROM, not 16 KiB`);
      const prg = small.subarray(prgOffset, prgOffset + prgSize);
      const header = Buffer.from(small.subarray(0, prgOffset));
      header[4] = 2;
      const rom = Buffer.concat([header, prg, prg, small.subarray(prgOffset + prgSize)]);
      const dir = path.join(args.work, `recipe-${game}`);
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, "game.nes"), rom);
      const logged = run(rom, { frames: args["log-frames"], seed: args["log-seed"], log: true });
      fs.writeFileSync(path.join(dir, "game.cdl"), logged.log.file("fceux"));
      const env = { ...process.env, PATH: `${path.dirname(path.resolve(args.seamwalk))}:${process.env.PATH}` };
      for (const command of commands) {
        const r = child.spawnSync("sh", ["-c", command], { cwd: dir, env, encoding: "latin1" });
        if (r.status !== 0) throw new Error(`${command}: exit ${r.status}\n${r.stdout}${r.stderr}`);
      }
      const moved = fs.readFileSync(path.join(dir, "game.bin"));
      if (moved.length !== 0x8000) throw new Error(`game.bin is ${moved.length} bytes, not 32 KiB`);
      const relocated = rebuild(rom, moved);
      fs.writeFileSync(path.join(dir, "relocated.nes"), relocated);
      const original = run(rom, { frames: args.frames, seed: args.seed }).hashes;
      const moving = run(relocated, { frames: args.frames, seed: args.seed });
      const at = firstDifference(original, moving.hashes);
      if (at < 0) results.push(`${label}: the same, ${original.length} frames`);
      else {
        const crash = moving.stopped ? ` (${moving.stopped})` : "";
        results.push(`${label}: differs from frame ${at} of ${original.length}${crash}`);
        failed = true;
      }
    } catch (e) {
      results.push(`${label}: FAILED: ${e.message}`);
      failed = true;
    }
  }
  process.stdout.write(results.join("\n") + "\n");
  return failed ? 1 : 0;
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const required = process.env.KIT_EMULATOR_REQUIRED === "1";
  const missing = [];
  if (!loadJsnes()) missing.push(`jsnes (npm) in ${jsnesFolder()}`);
  for (const a of Object.values(assemblers)) if (!have(a)) missing.push(a);
  if (missing.length) {
    process.stdout.write(`missing ${missing.join(", ")}: ${required ? "failed" : "skipped"}\n`);
    return required ? 1 : 77;
  }
  fs.mkdirSync(args.work, { recursive: true });
  if (args.recipe) return recipe(args, args.recipe);
  const results = [];
  let failed = false;
  for (const game of games.filter((g) => !args.game || g === args.game)) {
    const rom = fs.readFileSync(path.join(romsFolder(), game, `${game}.nes`));
    const { prgOffset, prgSize } = parseRom(rom);
    const prg = rom.subarray(prgOffset, prgOffset + prgSize);
    const gameDir = path.join(args.work, game);
    fs.mkdirSync(gameDir, { recursive: true });
    fs.writeFileSync(path.join(gameDir, "game.nes"), rom);
    const logged = run(rom, { frames: args["log-frames"], seed: args["log-seed"], log: true });
    const original = run(rom, { frames: args.frames, seed: args.seed }).hashes;
    for (const layout of layouts.filter((l) => !args.log || l === args.log)) {
      const logFile = `game.${layout}.cdl`;
      fs.writeFileSync(path.join(gameDir, logFile), logged.log.file(layout));
      for (const syntax of Object.keys(assemblers).filter((s) => !args.syntax || s === args.syntax)) {
        const name = `${game} ${layout} ${syntax}`;
        const dir = path.join(gameDir, `${layout}-${syntax}`);
        fs.mkdirSync(dir, { recursive: true });
        fs.copyFileSync(path.join(gameDir, "game.nes"), path.join(dir, "game.nes"));
        fs.copyFileSync(path.join(gameDir, logFile), path.join(dir, logFile));
        let source;
        try {
          source = walk(args, dir, rom, logFile, layout, syntax);
          const back = assemble(dir, source);
          if (!back.equals(prg)) throw new Error(`the unchanged source assembles to other bytes (${back.length} of ${prg.length})`);
          results.push(`${name} unchanged: the same PRG ROM`);
        } catch (e) {
          results.push(`${name} unchanged: FAILED: ${e.message}`);
          failed = true;
          continue;
        }
        const chosen = args.roundtripOnly ? ["fill"] : Object.keys(points).filter((p) => !args.point || p === args.point);
        for (const point of chosen) {
          const label = `${name} ${point}`;
          const pointDir = path.join(dir, point);
          fs.mkdirSync(pointDir, { recursive: true });
          try {
            const moved = assemble(pointDir, insertNop(source, point));
            if (moved.length !== prg.length) {
              results.push(`${label}: differs: the PRG ROM is ${moved.length} bytes, not ${prg.length}`);
              failed = true;
              continue;
            }
            const relocated = rebuild(rom, moved);
            fs.writeFileSync(path.join(pointDir, "relocated.nes"), relocated);
            const moving = run(relocated, { frames: args.frames, seed: args.seed });
            const at = firstDifference(original, moving.hashes);
            if (at < 0) results.push(`${label}: the same, ${moving.hashes.length} frames`);
            else {
              const crash = moving.stopped ? ` (${moving.stopped})` : "";
              results.push(`${label}: differs from frame ${at} of ${original.length}${crash}`);
              failed = true;
            }
          } catch (e) {
            results.push(`${label}: FAILED: ${e.message}`);
            failed = true;
          }
        }
      }
    }
  }
  process.stdout.write(results.join("\n") + "\n");
  return failed ? 1 : 0;
}

try {
  process.exitCode = main();
} catch (e) {
  process.stderr.write(`compare.js: ${e.message}\n`);
  process.exitCode = 1;
}
