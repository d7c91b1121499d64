'use strict';

// listKeyboardLanguages of wv-lang next to native-keymap's
// getCurrentKeyboardLayout, on the X display in DISPLAY (an Xvfb with the
// layouts us, de and fr). Both are synchronous: a call's time is the loop's.
const path = require('node:path');
const { nowMs } = require('../lib/clock');
const { rounds } = require('../lib/mode');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');
const { peerProblem } = require('../lib/setup');
const { summarize } = require('../lib/stats');

const kRuns = rounds(300);

function measureSync(name, call) {
  const first = nowMs();
  const answer = call();
  const firstMs = nowMs() - first;
  const times = [];
  for (let i = 0; i < kRuns; ++i) {
    const start = nowMs();
    call();
    times.push(nowMs() - start);
  }
  return { name, firstCallMs: firstMs, ms: summarize(times), answer };
}

async function run() {
  const rows = {};
  const lang = loadModule(() => require(path.join(paths.modulesDir, 'wv-lang')));
  rows.listKeyboardLanguages = lang.module
    ? measureSync('listKeyboardLanguages', () => lang.module.listKeyboardLanguages())
    : { name: 'listKeyboardLanguages', error: lang.missing };
  // native-keymap loads without its addon, and then answers every call with
  // an error on the console and nothing.
  const keymapProblem = peerProblem('native-keymap');
  if (keymapProblem) {
    rows.nativeKeymap = { name: 'native-keymap getCurrentKeyboardLayout', error: keymapProblem };
  } else {
    const keymap = require('native-keymap');
    rows.nativeKeymap = measureSync('native-keymap getCurrentKeyboardLayout', () =>
      keymap.getCurrentKeyboardLayout()
    );
  }
  return { display: process.env.DISPLAY, rows };
}

runSection(run);
