'use strict';

// Two views of how long the event loop was kept from running:
// - a 1 ms interval timer, the largest time between two of its ticks. libuv
//   runs timers at whole milliseconds, so this sees blocks of about 1 ms and
//   more, never less than 1 ms;
// - a turn ticker (setImmediate after setImmediate), the time between two
//   turns of the loop: every callback that ran in a turn, to the microsecond.
//   Goals below a millisecond are judged on this one.
// The machine itself stalls a thread now and then (scheduler, page faults,
// the collector), so the largest gap over a whole window is mostly noise;
// `gapsAt` gives the lengths of the turns in which given moments fell, which
// is what the code running at those moments cost the loop.
const { nowMs } = require('./clock');

class TurnLog {
  constructor() {
    this.starts = new Float64Array(1 << 16);
    this.count = 0;
  }

  push(time) {
    if (this.count === this.starts.length) {
      const grown = new Float64Array(this.starts.length * 2);
      grown.set(this.starts);
      this.starts = grown;
    }
    this.starts[this.count++] = time;
  }

  // Length of the turn that was running at `time`.
  lengthAt(time, end) {
    let low = 0;
    let high = this.count - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.starts[middle] <= time) low = middle;
      else high = middle - 1;
    }
    const next = low + 1 < this.count ? this.starts[low + 1] : end;
    return next - this.starts[low];
  }
}

function startTicker() {
  let running = true;
  const turns = new TurnLog();
  let lastTick = nowMs();
  let maxTickGapMs = 0;
  let over02 = 0;
  turns.push(lastTick);

  const turn = () => {
    if (!running) return;
    const now = nowMs();
    if (now - turns.starts[turns.count - 1] > 0.2) ++over02;
    turns.push(now);
    setImmediate(turn);
  };
  setImmediate(turn);
  const interval = setInterval(() => {
    const now = nowMs();
    maxTickGapMs = Math.max(maxTickGapMs, now - lastTick);
    lastTick = now;
  }, 1);

  return {
    stop() {
      running = false;
      clearInterval(interval);
      const end = nowMs();
      turns.push(end);
      let maxTurnGapMs = 0;
      for (let i = 1; i < turns.count; ++i) {
        maxTurnGapMs = Math.max(maxTurnGapMs, turns.starts[i] - turns.starts[i - 1]);
      }
      const elapsedMs = end - turns.starts[0];
      return {
        maxTurnGapMs,
        maxTickGapMs: Math.max(maxTickGapMs, end - lastTick),
        turnsOver02PerSecond: (over02 * 1000) / elapsedMs,
        gapsAt: (times) => times.map((time) => turns.lengthAt(time, end)),
      };
    },
  };
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The gaps of a loop that does nothing but tick, for the same length of time:
// the noise under every other measurement.
async function idleGaps(ms) {
  const ticker = startTicker();
  await sleep(ms);
  const { gapsAt, ...gaps } = ticker.stop();
  return gaps;
}

module.exports = { startTicker, idleGaps, sleep };
