'use strict';

// Runs an asynchronous operation again and again, one call at a time, each
// started in a fresh loop turn, under the tickers. Gives the milliseconds of
// every call, the largest gaps seen while the calls ran, and the lengths of
// the turns in which each call started and ended (for an operation whose
// only work on the loop is its call and its callback, that is its own cost).
const { nowMs } = require('./clock');
const mode = require('./mode');
const { startTicker } = require('./ticker');
const { summarize } = require('./stats');

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not finish within ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

const nextTurn = () => new Promise((resolve) => setImmediate(resolve));

// Stops early, after at least `minRuns`, once `budgetMs` have passed. The
// quick mode cuts the runs, the warm-up and the budget, for every section.
async function measureCalls(name, operation, options) {
  const { timeoutMs = 15000, minRuns = 3 } = options;
  const runs = mode.rounds(options.runs);
  const warmup = mode.rounds(options.warmup ?? 2, 1);
  const budgetMs = mode.budgetMs(options.budgetMs ?? Infinity);
  try {
    for (let i = 0; i < warmup; ++i) await withTimeout(operation(), timeoutMs, name);
    const times = [];
    const marks = [];
    let last;
    let gaps;
    const ticker = startTicker();
    const deadline = nowMs() + budgetMs;
    try {
      for (let i = 0; i < runs && (i < minRuns || nowMs() < deadline); ++i) {
        await nextTurn();
        const start = nowMs();
        last = await withTimeout(operation(), timeoutMs, name);
        const end = nowMs();
        times.push(end - start);
        marks.push(start, end);
      }
    } finally {
      gaps = ticker.stop();
    }
    const { gapsAt, ...windowGaps } = gaps;
    return { name, ms: summarize(times), ...windowGaps, ownTurnMs: summarize(gapsAt(marks)), last };
  } catch (error) {
    return { name, error: error.message };
  }
}

module.exports = { measureCalls, withTimeout };
