'use strict';

// Native threads log without pause while this process calls process.exit:
// from a timer, at once after the threads start, or from inside the logging
// function while a drain is delivering; or while it ends by itself, with
// nothing left to run ("natural", code 0). argv: exit code, moment, delay
// (ms).
const { loadAddon } = require('wv-native-frame');

const { speechDir } = require('../modules');

const speech = loadAddon(speechDir, 'wv_speech_scripted');

const code = Number(process.argv[2]);
const moment = process.argv[3];
const delayMs = Number(process.argv[4]);
// Enough lines that every thread is still logging when the exit comes.
const THREADS = 8;
const LINES = 2 ** 30;

let delivered = 0;
speech.attachLogger(() => {
  delivered += 1;
  if (moment === 'in-drain' && delivered === 1000) process.exit(code);
});
speech.scripted.startFlood(THREADS, LINES);
if (moment === 'at-once') process.exit(code);
if (moment === 'timer') setTimeout(() => process.exit(code), delayMs);
// in-drain: the drain delivers until the thousandth line exits; keep the
// loop alive until then.
if (moment === 'in-drain') setInterval(() => {}, 1000);
