'use strict';

// The quick mode: every section once with a few rounds, so that CI can show
// that each row can still be measured. Its numbers are not held to the goals.
// run.js --quick sets WV_BENCH_QUICK=1, and the sections inherit it; a
// section asks here for its round counts instead of reading the flag itself.
const kQuickRounds = 3;
const kQuickBudgetMs = 1000;

function isQuick() {
  return process.env.WV_BENCH_QUICK === '1';
}

// `full` rounds, or at most `quick` of them in the quick mode.
function rounds(full, quick = kQuickRounds) {
  return isQuick() ? Math.min(full, quick) : full;
}

// A time budget, cut to a second in the quick mode.
function budgetMs(full) {
  return isQuick() ? Math.min(full, kQuickBudgetMs) : full;
}

module.exports = { isQuick, rounds, budgetMs };
