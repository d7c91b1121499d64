'use strict';

// watchKeyboardLanguages on the X display in DISPLAY (an Xvfb with the
// layouts us, de and fr): from another X client locking a group to the
// callback that lists it; next to native-keymap's layout change event and to
// listKeyboardLanguages polled every second, timed the same way; how many
// setxkbmap layout changes each event reports; and the CPU time of a process
// with watchKeyboardLanguages and watchDrives running while nothing changes.
//   node keyboard-watch.js          the section
//   node keyboard-watch.js idle MS  the idle process: its CPU time over MS
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const readline = require('node:readline');
const { nowNs } = require('../lib/clock');
const { budgetMs, rounds } = require('../lib/mode');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');
const { peerProblem } = require('../lib/setup');
const { summarize } = require('../lib/stats');

const kLockRounds = 200;
const kPeerRounds = 50;
const kPollRounds = 8;
const kPollMs = 1000;
const kLayoutChanges = 6;
// A change an event or poll has not shown by then is counted as never shown.
const kLimitMs = 3000;
const kIdleMs = 10000;
const kLayouts = ['us,de,fr', 'de,fr,us'];

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const langDir = path.join(paths.modulesDir, 'wv-lang');

// Another X client: the module in a process of its own, with a connection
// of its own, that locks the group it is sent on a line and answers with the
// monotonic time (hrtime, ns; the clock is the machine's, so it compares
// across processes) just before its request went out.
function startLocker() {
  const script = `const lang = require(${JSON.stringify(langDir)});
    require('node:readline').createInterface({ input: process.stdin }).on('line', (key) => {
      const at = process.hrtime.bigint();
      lang.setKeyboardLanguage(key);
      process.stdout.write(at + '\\n');
    });`;
  const child = spawn(process.execPath, ['-e', script], { stdio: ['pipe', 'pipe', 'inherit'] });
  const answers = [];
  const waiting = [];
  readline.createInterface({ input: child.stdout }).on('line', (line) => {
    const at = Number(line);
    if (waiting.length > 0) waiting.shift()(at);
    else answers.push(at);
  });
  return {
    lock(key) {
      child.stdin.write(`${key}\n`);
      return answers.length > 0 ? Promise.resolve(answers.shift()) : new Promise((resolve) => waiting.push(resolve));
    },
    close: () => child.stdin.end(),
  };
}

// The time a listing, an event or a poll first shows `key` active, null
// after kLimitMs.
function waiter() {
  let pending = null;
  return {
    seen(key) {
      return new Promise((resolve) => {
        const timer = setTimeout(() => {
          pending = null;
          resolve(null);
        }, kLimitMs);
        pending = { key, resolve: (at) => (clearTimeout(timer), resolve(at)) };
      });
    },
    offer(activeKey, at) {
      if (pending && (pending.key === null || pending.key === activeKey)) {
        const { resolve } = pending;
        pending = null;
        resolve(at);
      }
    },
  };
}

// Locks group 1, 2, 0, 1... by the other client `count` times, each after a
// pause of up to `jitterMs`, and gives each delay from its request to the
// waiter being offered it. `keyed` false: any offer counts (an event that
// says only that something changed).
async function locks(locker, wait, count, jitterMs, keyed = true) {
  const delays = [];
  let missed = 0;
  for (let round = 0; round < count; round += 1) {
    await sleep(Math.random() * jitterMs);
    const key = String((round + 1) % 3);
    const shown = wait.seen(keyed ? key : null);
    const sent = await locker.lock(key);
    const at = await shown;
    if (at === null) missed += 1;
    else delays.push((at - sent) / 1e6);
  }
  return { ms: summarize(delays), changes: count, missed };
}

// setxkbmap switching between two sets of layouts, each shown or not within
// kLimitMs.
async function layoutChanges(wait, count) {
  let seen = 0;
  for (let round = 0; round < count; round += 1) {
    const shown = wait.seen(null);
    const result = spawnSync('setxkbmap', ['-layout', kLayouts[(round + 1) % 2]], { encoding: 'utf8' });
    if (result.status !== 0) throw new Error(`setxkbmap: ${result.stderr}`);
    if ((await shown) !== null) seen += 1;
  }
  spawnSync('setxkbmap', ['-layout', kLayouts[0]]);
  return { changes: count, seen };
}

const activeKeyOf = (list) => (list.find((entry) => entry.active) || {}).key;

async function ours(lang, locker) {
  const wait = waiter();
  let first;
  const firstSeen = new Promise((resolve) => (first = resolve));
  const stop = lang.watchKeyboardLanguages((list) => {
    const at = nowNs();
    first();
    wait.offer(activeKeyOf(list), at);
  });
  try {
    await firstSeen;
    await sleep(100);
    const lockRow = await locks(locker, wait, rounds(kLockRounds), 20);
    return { ...lockRow, layouts: await layoutChanges(wait, rounds(kLayoutChanges, 2)) };
  } finally {
    stop();
  }
}

// native-keymap's event says only that something changed; it cannot be
// stopped, so it is measured last.
async function nativeKeymap(locker) {
  const keymap = require('native-keymap');
  const wait = waiter();
  keymap.onDidChangeKeyboardLayout(() => wait.offer(null, nowNs()));
  await sleep(500);
  const lockRow = await locks(locker, wait, rounds(kPeerRounds), 20, false);
  return { ...lockRow, layouts: await layoutChanges(wait, rounds(kLayoutChanges, 2)) };
}

// listKeyboardLanguages every kPollMs, as an application without a watcher
// would do; each poll waits for the one before it.
async function poller(lang, locker) {
  const wait = waiter();
  let running = true;
  const loop = (async () => {
    while (running) {
      const started = Date.now();
      wait.offer(activeKeyOf(lang.listKeyboardLanguages()), nowNs());
      await sleep(Math.max(0, kPollMs - (Date.now() - started)));
    }
  })();
  try {
    return await locks(locker, wait, rounds(kPollRounds, 2), kPollMs);
  } finally {
    running = false;
    await loop;
  }
}

// The idle process, in a process of its own with nothing else in it: CPU
// time and the main thread's context switches over `windowMs`, first with
// only a timer that never fires keeping it alive, then with both watchers
// running and their first lists told.
function contextSwitches() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  const field = (name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))[1]);
  return field('voluntary_ctxt_switches') + field('nonvoluntary_ctxt_switches');
}

async function quietWindow(windowMs) {
  const cpu = process.cpuUsage();
  const switches = contextSwitches();
  await sleep(windowMs);
  const used = process.cpuUsage(cpu);
  return { cpuMs: (used.user + used.system) / 1000, wakeups: contextSwitches() - switches, windowMs };
}

async function idle(windowMs) {
  const lang = require(langDir);
  const reader = loadModule(() => require(path.join(paths.modulesDir, 'wv-drive-reader')));
  if (!reader.module || typeof reader.module.watchDrives !== 'function') {
    throw new Error(`wv-drive-reader watchDrives: ${reader.missing || 'not exported'}`);
  }
  await sleep(1000);
  const baseline = await quietWindow(windowMs);
  // How many times each watcher was told, its first list aside.
  const toldAfterFirst = { keyboard: -1, drives: -1 };
  const watchers = { keyboard: lang.watchKeyboardLanguages, drives: reader.module.watchDrives };
  const stops = await Promise.all(
    Object.entries(watchers).map(
      ([name, watch]) =>
        new Promise((resolve) => {
          const stop = watch(() => {
            toldAfterFirst[name] += 1;
            resolve(stop);
          });
        })
    )
  );
  await sleep(1000);
  const told = { ...toldAfterFirst };
  const watching = await quietWindow(windowMs);
  for (const stop of stops) stop();
  const toldInWindow = Object.fromEntries(Object.keys(told).map((name) => [name, toldAfterFirst[name] - told[name]]));
  return { baseline, watching, toldInWindow };
}

// Where it can, the idle process gets a mount namespace of its own
// (unshare -m, private propagation), so that volumes other programs mount
// and unmount meanwhile are no change to it.
function measureIdle() {
  const windowMs = budgetMs(kIdleMs);
  const command = [process.execPath, __filename, 'idle', String(windowMs)];
  const isolated = process.getuid() === 0 && spawnSync('unshare', ['-m', '--propagation', 'private', 'true']).status === 0;
  const [program, ...args] = isolated ? ['unshare', '-m', '--propagation', 'private', ...command] : command;
  const result = spawnSync(program, args, { encoding: 'utf8', timeout: 2 * windowMs + 30000 });
  const last = (result.stdout || '').trim().split('\n').pop();
  try {
    return { ...JSON.parse(last), ownMountNamespace: isolated };
  } catch {
    return { error: `idle process: ${result.error || result.signal || result.stderr}` };
  }
}

async function run(args) {
  if (args[0] === 'idle') return idle(Number(args[1]));
  const lang = loadModule(() => require(langDir));
  if (!lang.module) return { error: lang.missing };
  const locker = startLocker();
  try {
    // Its connection made: group 0 is locked already, so nothing changes.
    await locker.lock('0');
    const rows = { watchKeyboardLanguages: { name: 'watchKeyboardLanguages', ...(await ours(lang.module, locker)) } };
    rows.polling = { name: `listKeyboardLanguages every ${kPollMs} ms`, ...(await poller(lang.module, locker)) };
    const keymapProblem = peerProblem('native-keymap');
    rows.nativeKeymap = keymapProblem
      ? { name: 'native-keymap onDidChangeKeyboardLayout', error: keymapProblem }
      : { name: 'native-keymap onDidChangeKeyboardLayout', ...(await nativeKeymap(locker)) };
    return { display: process.env.DISPLAY, limitMs: kLimitMs, rows, idle: measureIdle() };
  } finally {
    locker.close();
  }
}

runSection(run);
