#!/usr/bin/env node
// Writes the note decoder's reference notes: the published Basic Pitch note-event procedure
// (outputToNotesPoly of the npm package @spotify/basic-pitch) run on the note and onset
// activations that ONNX Runtime gave for the engine's reference windows
// (tests/engine/fixtures/ort-<case>.f32, written by make_reference_outputs.mjs).
//
// Each case is decoded at Basic Pitch's own thresholds (onset 0.5, frame 0.3, notes longer
// than 11 frames) and at the thresholds the program derives from three sensitivities,
// computed here in float from their formulas. The output,
// tests/transcription/fixtures/basic-pitch-notes.txt, holds per case and threshold set a
// line "set <case> <label> <onset> <frame> <minimum length> <count>", then one line per
// note "<start frame> <frames> <pitch> <amplitude as float>".
//
// The package's procedure differs from the Python original in two places the program
// follows the original on: an onset peak must be above the threshold (the original: at
// least), and the first frame may be a peak (the original: never). So the first frame's
// onset activations are set to 0 here (the test does the same to its input), and the script
// stops when a peak lies exactly on a threshold: every stored note is what both agree on.
//
// Usage: npm install --prefix <folder> --ignore-scripts @spotify/basic-pitch@1.0.1
//        BASIC_PITCH_RESOLVE_FROM=<folder> node tools/make_decoder_reference.mjs

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const require = createRequire(process.env.BASIC_PITCH_RESOLVE_FROM
  ? path.join(path.resolve(process.env.BASIC_PITCH_RESOLVE_FROM), 'noop.js') : import.meta.url);
// toMidi holds the note-event procedure and needs only @tonejs/midi, not the network runtime.
const { outputToNotesPoly } = require('@spotify/basic-pitch/cjs/toMidi.js');

const cases = ['silence', 'sine', 'chord', 'noise', 'melody', 'chordInNoise', 'melodyInNoise'];
const windowLength = 43844;
const frames = 172;
const bins = 88;

const f = Math.fround;

function roundHalfEven(x) {
  const r = Math.round(x);
  return (Math.abs(x % 1) === 0.5 && r % 2 !== 0) ? r - 1 : r;
}

// The program's thresholds for a sensitivity s, each step rounded to float.
function thresholdsFor(s) {
  const frameSlope = f(f(0.45) - f(0.18));
  return {
    onset: f(f(0.75) - f(f(0.47) * f(s))),
    frame: f(f(0.45) - f(frameSlope * f(s))),
    minimumLength: roundHalfEven(f(f(9) - f(f(5) * f(s)))),
  };
}

const thresholdSets = [
  { label: 'published', onset: 0.5, frame: 0.3, minimumLength: 11 },
  ...[0, 0.55, 1].map((s) => ({ label: `sensitivity=${s}`, ...thresholdsFor(s) })),
];

function readActivations(name) {
  const file = path.join(root, 'tests', 'engine', 'fixtures', `ort-${name}.f32`);
  const buffer = fs.readFileSync(file);
  const all = new Float32Array(buffer.buffer, buffer.byteOffset, buffer.byteLength / 4);
  const matrix = (offset) => Array.from({ length: frames },
    (_, t) => Array.from(all.subarray(offset + t * bins, offset + (t + 1) * bins)));
  const onset = matrix(windowLength + frames * bins);
  onset[0].fill(0);
  return { note: matrix(windowLength), onset };
}

// The inferred onsets as the original computes them, to find peaks the two versions treat
// differently.
function inferredOnsets(note, onset) {
  let maxOnset = 0;
  let maxDiff = 0;
  const diff = note.map((row, t) => row.map((v, p) => {
    if (t < 2) return 0;
    const d = Math.max(0, Math.min(v - note[t - 1][p], v - note[t - 2][p]));
    maxDiff = Math.max(maxDiff, d);
    return d;
  }));
  onset.forEach((row) => row.forEach((v) => { maxOnset = Math.max(maxOnset, v); }));
  return onset.map((row, t) => row.map((v, p) => Math.max(v, maxDiff > 0 ? maxOnset * diff[t][p] / maxDiff : 0)));
}

function checkAgreement(name, note, onset, th) {
  const o = inferredOnsets(note, onset);
  for (let p = 0; p < bins; p++) {
    if (o[0][p] > th.onset && o[0][p] > o[1][p])
      throw new Error(`${name}: a peak in the first frame at bin ${p}`);
    for (let t = 1; t < frames - 1; t++) {
      if (o[t][p] === th.onset && o[t][p] > o[t - 1][p] && o[t][p] > o[t + 1][p])
        throw new Error(`${name}: a peak exactly at the onset threshold, frame ${t} bin ${p}`);
    }
  }
}

const lines = [
  '# Basic Pitch (@spotify/basic-pitch 1.0.1, outputToNotesPoly) on the ONNX Runtime activations',
  '# of tests/engine/fixtures/ort-<case>.f32; written by tools/make_decoder_reference.mjs.',
];
for (const name of cases) {
  const { note, onset } = readActivations(name);
  for (const th of thresholdSets) {
    checkAgreement(`${name} ${th.label}`, note, onset, th);
    const copy = (m) => m.map((row) => row.slice());
    const notes = outputToNotesPoly(copy(note), copy(onset), th.onset, th.frame, th.minimumLength,
      true, null, null, true, 11);
    lines.push(`set ${name} ${th.label} ${f(th.onset).toPrecision(9)} ${f(th.frame).toPrecision(9)} ${th.minimumLength} ${notes.length}`);
    for (const n of notes)
      lines.push(`${n.startFrame} ${n.durationFrames} ${n.pitchMidi} ${f(n.amplitude).toPrecision(9)}`);
  }
}

const out = path.join(root, 'tests', 'transcription', 'fixtures', 'basic-pitch-notes.txt');
fs.writeFileSync(out, lines.join('\n') + '\n');
console.log(`wrote ${out}`);
