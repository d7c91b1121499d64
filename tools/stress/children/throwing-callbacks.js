'use strict';

// Callbacks that throw, with an uncaughtException listener installed: the
// module must go on delivering, and the process must still end by itself.
// argv: "drive" <root> or "logger". Prints one summary line.
const { loadAddon } = require('wv-native-frame');
const { driveDir, speechDir } = require('../modules');

const ROUNDS = 50;
const THREADS = 8;
const LINES = 20000;
const THROW_EVERY = 1000;

const caught = [];
process.on('uncaughtException', (error) => caught.push(error.message));

function drive(root) {
  const drives = loadAddon(driveDir, 'wv_drive_reader_fixture');
  drives.scripted.useRoot(root);
  let deliveries = 0;
  function request() {
    drives.readDrives((records) => {
      deliveries += 1;
      if (deliveries < ROUNDS) setImmediate(request);
      throw new Error(`pass ${deliveries} of ${records.length}`);
    });
  }
  request();
  process.on('exit', () => console.log(JSON.stringify({ deliveries, caught })));
}

function logger() {
  const speech = loadAddon(speechDir, 'wv_speech_scripted');
  const next = new Array(THREADS).fill(0);
  let outOfOrder = 0;
  let delivered = 0;
  speech.attachLogger((level, text) => {
    delivered += 1;
    const [thread, line] = text.slice('(async) t'.length).split(' ').map(Number);
    if (thread !== level || line !== next[thread]) outOfOrder += 1;
    next[thread] = line + 1;
    if (delivered === THREADS * LINES) clearInterval(keepAlive);
    if (delivered % THROW_EVERY === 0) throw new Error(`line ${delivered}`);
  });
  // The logger's handle keeps no process alive, and lines still queued at
  // exit are dropped: wait for the last one.
  const keepAlive = setInterval(() => {}, 1000);
  speech.scripted.startFlood(THREADS, LINES);
  speech.scripted.joinFlood();
  process.on('exit', () => console.log(JSON.stringify({ delivered, outOfOrder, next, caught: caught.length })));
}

if (require.main !== module) module.exports = { ROUNDS, THREADS, LINES, THROW_EVERY };
else if (process.argv[2] === 'drive') drive(process.argv[3]);
else logger();
