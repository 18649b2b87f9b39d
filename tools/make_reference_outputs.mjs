#!/usr/bin/env node
// Writes the engine's reference outputs: a handful of 43,844-sample windows run through
// ONNX Runtime with the published network (nmp.onnx), on one thread with its default
// graph optimisations. Each case is one file, tests/engine/fixtures/ort-<name>.f32:
// float32 little-endian, the input window (43,844 values), then ONNX Runtime's note
// (172 x 88), onset (172 x 88) and contour (172 x 264) outputs. The windows are made
// here, deterministically, and stored with the outputs so the test feeds the engine
// exactly the same samples.
//
// ort-reference.txt lists the cases with, per output, ONNX Runtime's own spread (the largest
// difference between two of its configurations: graph optimisations on and off) and the
// tolerance the engine is held to:
// - 1e-5 where the spread is within 1e-5 (silence and noise fill every constant-Q bin or none);
// - else 2 x the spread, at most 2e-3 where the spread itself is within 2e-3;
// - else (ONNX Runtime disagrees with itself past 2e-3: the clipped square) 2 x the spread.
// The spread is what a change of rounding order alone does to this window: clean tones, a DC
// offset and clipping need it, since constant-Q bins far from every tone hold only the rounding
// noise of their 256-term sums and the network's decibel scale magnifies it. The engine sums in
// a third order of its own, so its distance from the optimised graph is of the same kind: on
// the windows here it stays within 0.85 of the spread, on others like them it has been seen at
// up to 1.6 times it, hence the factor 2. The cap keeps that factor from admitting more than
// ONNX Runtime's own disagreement allows where it agrees within 2e-3. A real fault in an
// operator moves outputs far more than either.
//
// Usage: node tools/make_reference_outputs.mjs [path/to/nmp.onnx] [output folder]
// ONNX Runtime comes from the npm package onnxruntime-node (a devDependency); set
// ORT_RESOLVE_FROM to a folder whose node_modules holds it to load it from there.

import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const modelPath = process.argv[2] || path.join(root, '..', 'shared', 'model', 'nmp.onnx');
const outDir = process.argv[3] || path.join(root, 'tests', 'engine', 'fixtures');
const require = createRequire(process.env.ORT_RESOLVE_FROM
  ? path.join(path.resolve(process.env.ORT_RESOLVE_FROM), 'noop.js') : import.meta.url);
const ort = require('onnxruntime-node');

const windowLength = 43844;
const sampleRate = 22050;
const strictTolerance = 1e-5;
const spreadFactor = 2;
const cap = 2e-3;

function toleranceFor(spread) {
  if (spread <= strictTolerance) return strictTolerance;
  return spread <= cap ? Math.min(spreadFactor * spread, cap) : spreadFactor * spread;
}

// xorshift32 with a fixed seed: the same noise everywhere.
function makeRandom(seed) {
  let s = seed >>> 0;
  return () => {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
}

const midiToHz = (m) => 440 * Math.pow(2, (m - 69) / 12);

function addTone(x, freq, amplitude, start, length, harmonics) {
  for (let i = 0; i < length && start + i < x.length; i++) {
    const t = i / sampleRate;
    const envelope = Math.min(1, i / 220) * Math.exp(-3 * t); // 10 ms attack, then decay
    let v = 0;
    for (let h = 1; h <= harmonics; h++) v += Math.sin(2 * Math.PI * freq * h * t) / h;
    x[start + i] += amplitude * envelope * v;
  }
}

function sine() {
  const x = new Float32Array(windowLength);
  for (let i = 0; i < windowLength; i++) x[i] = 0.5 * Math.sin(2 * Math.PI * 440 * i / sampleRate);
  return x;
}

function chord() {
  const x = new Float32Array(windowLength);
  for (const m of [60, 64, 67]) // C4, E4, G4
    for (let i = 0; i < windowLength; i++) x[i] += 0.25 * Math.sin(2 * Math.PI * midiToHz(m) * i / sampleRate);
  return x;
}

// Eight harmonic tones of a quarter of a second each over a held low note.
function melody() {
  const x = new Float32Array(windowLength);
  const notes = [67, 69, 71, 72, 74, 72, 71, 67];
  const step = Math.floor(sampleRate / 4);
  notes.forEach((m, k) => addTone(x, midiToHz(m), 0.3, 1000 + k * step, step, 5));
  addTone(x, midiToHz(43), 0.2, 1000, 8 * step, 3);
  return x;
}

function noise(seed, level, x = new Float32Array(windowLength)) {
  const random = makeRandom(seed);
  for (let i = 0; i < x.length; i++) x[i] += level * (random() - 0.5);
  return x;
}

// A recording with a DC offset: the chord over a constant 0.2.
function dcOffset() {
  const x = chord();
  for (let i = 0; i < windowLength; i++) x[i] += 0.2;
  return x;
}

// A 220 Hz tone driven 50 times past full scale and hard-clipped at +-0.9: a square wave.
function clippedSquare() {
  const x = new Float32Array(windowLength);
  for (let i = 0; i < windowLength; i++)
    x[i] = Math.max(-0.9, Math.min(0.9, 50 * Math.sin(2 * Math.PI * 220 * i / sampleRate)));
  return x;
}

const cases = {
  silence: () => new Float32Array(windowLength),
  sine,
  chord,
  noise: () => noise(0x5eed1234, 0.6),
  melody,
  // The tonal cases over a noise bed, as in a recording.
  chordInNoise: () => noise(21, 0.2, chord()),
  melodyInNoise: () => noise(22, 0.2, melody()),
  dcOffset,
  clippedSquare,
};

const options = { intraOpNumThreads: 1, interOpNumThreads: 1 };
const reference = await ort.InferenceSession.create(modelPath, { ...options, graphOptimizationLevel: 'all' });
const unoptimised = await ort.InferenceSession.create(modelPath, { ...options, graphOptimizationLevel: 'disabled' });
const inputName = reference.inputNames[0];
// The contour is StatefulPartitionedCall:0, the note :1 and the onset :2 (the onset
// head's last convolution takes the note activation as an extra input channel).
const outputs = [['note', 'StatefulPartitionedCall:1', 172 * 88],
                 ['onset', 'StatefulPartitionedCall:2', 172 * 88],
                 ['contour', 'StatefulPartitionedCall:0', 172 * 264]];

fs.mkdirSync(outDir, { recursive: true });
const manifest = [
  `# onnxruntime-node ${ort.env?.versions?.node ?? 'unknown'}, CPU, one thread; written by tools/make_reference_outputs.mjs.`,
  '# case, then ONNX Runtime\'s own spread (optimised against unoptimised graph) for note, onset and',
  `# contour, then the tolerance for each: ${strictTolerance} where the spread is within it, else`,
  `# ${spreadFactor} x spread, at most ${cap} where the spread is within ${cap}.`,
];
for (const [name, make] of Object.entries(cases)) {
  const input = make();
  const feeds = { [inputName]: new ort.Tensor('float32', input, [1, windowLength, 1]) };
  const a = await reference.run(feeds);
  const b = await unoptimised.run(feeds);

  const parts = [input];
  const spreads = [];
  for (const [key, outputName, size] of outputs) {
    const data = a[outputName].data, other = b[outputName].data;
    if (data.length !== size) throw new Error(`${name} ${key}: ${data.length} values, expected ${size}`);
    let spread = 0;
    for (let i = 0; i < size; i++) spread = Math.max(spread, Math.abs(data[i] - other[i]));
    spreads.push(spread);
    parts.push(data);
  }

  const total = parts.reduce((n, p) => n + p.length, 0);
  const buffer = Buffer.alloc(total * 4);
  let offset = 0;
  for (const p of parts) for (let i = 0; i < p.length; i++, offset += 4) buffer.writeFloatLE(p[i], offset);
  fs.writeFileSync(path.join(outDir, `ort-${name}.f32`), buffer);
  const text = (v) => v.toPrecision(3);
  const tolerances = spreads.map(toleranceFor);
  manifest.push(`${name} ${spreads.map(text).join(' ')} ${tolerances.map(text).join(' ')}`);
  console.log(`ort-${name}.f32: spreads ${spreads.map(text).join(' ')}, tolerances ${tolerances.map(text).join(' ')}`);
}
fs.writeFileSync(path.join(outDir, 'ort-reference.txt'), manifest.join('\n') + '\n');
