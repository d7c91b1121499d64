'use strict';

// Lines from native threads to a JavaScript function, through the logger
// bridge of wv-speech ("logger") or through node-addon-api's
// ThreadSafeFunction ("tsfn"): throughput from 1, 4 and 16 threads, loss and
// order, latency from the Log call to the function, and the longest loop
// block while a backlog of a million lines drains. One kind a process: the
// bridge can be attached only once.
const { withTimeout } = require('../lib/measure');
const { rounds } = require('../lib/mode');
const { nowMs, nowNs } = require('../lib/clock');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');
const { summarize } = require('../lib/stats');
const { startTicker } = require('../lib/ticker');

const kThreadCounts = [1, 4, 16];
const kLinesPerRun = 400000;
const kRuns = rounds(5);
const kBacklogLines = 1000000;
const kPrefix = '(async) ';

let handler = () => {};

// Resolves once `expected` lines have reached the handler, which `onLine`
// sees first; keeps the loop alive meanwhile (the bridge's handle does not).
function receive(expected, onLine = () => {}) {
  let received = 0;
  let finish;
  const done = new Promise((resolve) => (finish = resolve));
  handler = (level, text) => {
    onLine(level, text);
    if (++received === expected) finish(nowMs());
  };
  const keepAlive = setInterval(() => {}, 1000);
  const what = () => `delivery (${received} of ${expected} lines arrived)`;
  return withTimeout(done, 60000, 'delivery')
    .catch(() => {
      throw new Error(what());
    })
    .finally(() => {
      clearInterval(keepAlive);
      handler = () => {};
    });
}

async function throughput(addon, threads) {
  const perThread = Math.round(kLinesPerRun / threads);
  const rates = [];
  const producerMs = [];
  for (let run = 0; run < kRuns; ++run) {
    const arrived = receive(perThread * threads);
    const start = nowMs();
    addon.produce(threads, perThread, 'fixed', 0);
    const end = await arrived;
    producerMs.push(addon.join() / 1e6);
    rates.push((perThread * threads) / ((end - start) / 1000));
  }
  // The slow end of the rates is what p95 means for a throughput.
  const sorted = [...rates].sort((a, b) => a - b);
  return {
    threads,
    lines: perThread * threads,
    medianLinesPerSecond: sorted[Math.floor(sorted.length / 2)],
    p95LinesPerSecond: sorted[0],
    producersMs: summarize(producerMs),
  };
}

// Every line once, with its prefix, in the order each thread logged it.
async function lossAndOrder(addon) {
  const threads = 4;
  const perThread = 100000;
  const next = new Array(threads).fill(0);
  const faults = [];
  const arrived = receive(threads * perThread, (level, text) => {
    const body = text.startsWith(kPrefix) ? text.slice(kPrefix.length) : null;
    const [id, sequence] = body === null ? [] : body.split(':').map(Number);
    if (body === null || id !== level || sequence !== next[id]) {
      if (faults.length < 5) faults.push({ level, text, expected: `${level}:${next[level]}` });
      if (id === level && sequence > next[id]) next[id] = sequence + 1;
      return;
    }
    next[id] = sequence + 1;
  });
  addon.produce(threads, perThread, 'sequence', 0);
  try {
    await arrived;
  } catch (error) {
    return { ok: false, error: error.message };
  } finally {
    addon.join();
  }
  const complete = next.every((count) => count === perThread);
  return { ok: faults.length === 0 && complete, lines: threads * perThread, faults };
}

// Four threads, one line every 50 us each: a steady load, not a flood.
async function latency(addon) {
  const threads = 4;
  const perThread = 10000;
  const microseconds = [];
  const arrived = receive(threads * perThread, (level, text) => {
    microseconds.push((nowNs() - Number(text.slice(kPrefix.length))) / 1000);
  });
  addon.produce(threads, perThread, 'stamp', 50000);
  await arrived;
  addon.join();
  const { median, p99, max } = summarize(microseconds);
  return { threads, lines: threads * perThread, paceUs: 50, p50Us: median, p99Us: p99, maxUs: max };
}

// The backlog is logged while the loop is held, so all of it is queued
// before the first drain; then the loop is watched until the last line.
async function backlog(addon) {
  const threads = 4;
  const perThread = kBacklogLines / threads;
  const arrived = receive(kBacklogLines);
  const producerMs = addon.backlog(threads, perThread, 'fixed') / 1e6;
  const ticker = startTicker();
  const start = nowMs();
  const end = await arrived;
  const { gapsAt, ...gaps } = ticker.stop();
  return { lines: kBacklogLines, producerMs, drainMs: end - start, ...gaps };
}

async function run([kind]) {
  const file = kind === 'tsfn' ? paths.tsfnAddon : paths.loggerAddon;
  const loaded = loadModule(() => require(file));
  if (!loaded.module) return { kind, error: loaded.missing };
  const addon = loaded.module;
  addon.attach((level, text) => handler(level, text));
  const result = { kind, throughput: [] };
  for (const threads of kThreadCounts) result.throughput.push(await throughput(addon, threads));
  result.lossAndOrder = await lossAndOrder(addon);
  result.latency = await latency(addon);
  result.backlog = await backlog(addon);
  return result;
}

runSection(run);
