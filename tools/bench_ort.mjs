#!/usr/bin/env node
// ONNX Runtime's speed on this machine for the same network, to read beside
// bench_engine: one window on one thread, one window with ONNX Runtime's default
// threads, and 90 seconds of audio (55 windows, as the engine cuts them) with the
// default threads, both window by window and as one batch.
//
// Usage: node tools/bench_ort.mjs [path/to/nmp.onnx]
// (onnxruntime-node, a devDependency; ORT_RESOLVE_FROM as in make_reference_outputs.mjs)

import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const modelPath = process.argv[2] || path.join(root, '..', 'shared', 'model', 'nmp.onnx');
const require = createRequire(process.env.ORT_RESOLVE_FROM
  ? path.join(path.resolve(process.env.ORT_RESOLVE_FROM), 'noop.js') : import.meta.url);
const ort = require('onnxruntime-node');

const windowLength = 43844, hop = 36164, leadIn = 3840, sampleRate = 22050;

function signal(samples) {
  const s = new Float32Array(samples);
  for (let i = 0; i < samples; i++) {
    const t = i / sampleRate;
    const f = 220 * Math.pow(2, (Math.floor(i / 11025) % 12) / 12);
    s[i] = 0.3 * Math.sin(2 * Math.PI * f * t) + 0.1 * Math.sin(4 * Math.PI * f * t);
  }
  return s;
}

function windowsOf(s) {
  const padded = new Float32Array(leadIn + s.length);
  padded.set(s, leadIn);
  const windows = [];
  for (let start = 0; start < padded.length; start += hop) {
    const w = new Float32Array(windowLength);
    w.set(padded.subarray(start, Math.min(start + windowLength, padded.length)));
    windows.push(w);
  }
  return windows;
}

// Median of several timed repetitions, in milliseconds.
async function time(fn, repetitions) {
  await fn(); // warm-up
  const times = [];
  for (let r = 0; r < repetitions; r++) {
    const t0 = process.hrtime.bigint();
    await fn();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const single = await ort.InferenceSession.create(modelPath, { intraOpNumThreads: 1, interOpNumThreads: 1 });
const pooled = await ort.InferenceSession.create(modelPath, {});
const inputName = single.inputNames[0];
const feed = (w, n = 1) => ({ [inputName]: new ort.Tensor('float32', w, [n, windowLength, 1]) });

const one = windowsOf(signal(windowLength))[0];
const windows = windowsOf(signal(90 * sampleRate));
const batch = new Float32Array(windows.length * windowLength);
windows.forEach((w, i) => batch.set(w, i * windowLength));

const oneThread = await time(() => single.run(feed(one)), 30);
const defaultThreads = await time(() => pooled.run(feed(one)), 30);
const ninetyByWindow = await time(async () => { for (const w of windows) await pooled.run(feed(w)); }, 5);
const ninetyBatch = await time(() => pooled.run(feed(batch, windows.length)), 5);

console.log(`ONNX Runtime ${ort.env?.versions?.node ?? ''} (CPU) on nmp.onnx, median times:`);
console.log(`  one window, one thread:           ${oneThread.toFixed(1)} ms`);
console.log(`  one window, default threads:      ${defaultThreads.toFixed(1)} ms`);
console.log(`  90 s (${windows.length} windows), default threads, window by window: ${ninetyByWindow.toFixed(0)} ms`);
console.log(`  90 s (${windows.length} windows), default threads, one batch:        ${ninetyBatch.toFixed(0)} ms`);
