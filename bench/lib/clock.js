'use strict';

// Milliseconds on the monotonic clock that libuv and std::chrono::steady_clock
// read on Linux, so native timestamps compare with it.
function nowMs() {
  return Number(process.hrtime.bigint()) / 1e6;
}

function nowNs() {
  return Number(process.hrtime.bigint());
}

module.exports = { nowMs, nowNs };
