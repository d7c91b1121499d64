'use strict';

// watchDrives over the scripted platform, where loading new volumes is a
// change of the mounted volumes: argument tests, the first listing and the
// changed ones, equal listings held back, one pass at a time with changes
// coalesced, several watchers and their stop functions, readDrives beside
// them, and what a watcher does to the process it runs in.
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { once } = require('node:events');
const { test, childEnv, waitUntil } = require('wv-native-frame/testing');
const { moduleDir, scriptedAddon, volume, drive, readDrivesAsync, CALLBACK_ARGUMENT_CASES, runScriptedChild: runChild, assertRanToItsEnd, assertExitDuringHeldPass } = require('./fixtures/scripted');

const addon = scriptedAddon();
const { scripted } = addon;
// Only a guard against a listing that never comes.
const LIMIT = { timeout: 20000 };

const serve = (names, attributes = {}) =>
  scripted.load({ volumes: names.map((name) => volume({ path: `/Volumes/${name}`, attributes: { freeSize: 1, ...attributes } })) });
const listing = (names, size = 1) =>
  names.map((name) => drive({ path: `/Volumes/${name}`, device: '/dev/disk2', description: 'EXAM', size, removable: true, usb: true }));
const passes = () => scripted.calls().filter((call) => call === 'list').length;

// How long a listing may take to come: it comes within milliseconds.
const LISTING_MS = 5000;
const until = (condition, what) => waitUntil(condition, { timeoutMs: LISTING_MS, what, seen: () => JSON.stringify(scripted.calls()) });

// A watcher, stopped when its test ends, whose listings are kept in order;
// next() gives the first one it has not given yet, waiting for it if need be.
function watcher(t) {
  const lists = [];
  let taken = 0;
  const stop = addon.watchDrives((drives) => lists.push(drives));
  t.after(stop);
  return {
    stop,
    lists,
    async next() {
      await waitUntil(() => lists.length > taken, {
        timeoutMs: LISTING_MS,
        what: `listing ${taken + 1}`,
        seen: () => `listings ${JSON.stringify(lists)}, platform calls ${JSON.stringify(scripted.calls())}`,
      });
      return lists[taken++];
    },
  };
}

for (const { name, args, message } of CALLBACK_ARGUMENT_CASES) {
  test(`watchDrives with ${name} raises "${message}" and watches nothing`, () => {
    serve(['EXAM']);
    assert.throws(() => addon.watchDrives(...args), { name: 'TypeError', message });
    assert.deepEqual(scripted.calls(), []);
  });
}

test('the first listing comes soon after the start, then each changed one; stop ends the watch', LIMIT, async (t) => {
  serve(['EXAM']);
  const watch = watcher(t);
  assert.equal(typeof watch.stop, 'function');
  assert.equal(watch.stop.name, 'stop');
  assert.deepEqual(await watch.next(), listing(['EXAM']));
  serve(['EXAM', 'STICK']);
  assert.deepEqual(await watch.next(), listing(['EXAM', 'STICK']));
  serve([]);
  assert.deepEqual(await watch.next(), []);
  assert.equal(watch.stop('ignored', 1), undefined);
  assert.deepEqual(scripted.calls().slice(-1), ['unwatch']);
});

test('a listing that differs only in free space, or not at all, is not given again', LIMIT, async (t) => {
  serve(['EXAM']);
  const watch = watcher(t);
  await watch.next();
  serve(['EXAM'], { freeSize: 2 });
  await until(() => scripted.calls().includes('end'), 'the pass to end');
  serve(['EXAM'], { freeSize: 3 });
  await until(() => scripted.calls().includes('end'), 'the pass to end');
  // The next listing given is the next one that differs.
  serve(['EXAM'], { freeSize: 4, error: 'Input/output error' });
  assert.deepEqual(await watch.next(), [drive({ path: '/Volumes/EXAM', hasError: true, error: 'Input/output error' })]);
  assert.equal(watch.lists.length, 2);
  watch.stop();
});

test('changes during a pass cost one more pass after it, and the last listing is the last change', LIMIT, async (t) => {
  serve(['SLOW'], { delayMs: 300 });
  const watch = watcher(t);
  await until(() => passes() === 1, 'the first pass');
  for (let change = 1; change <= 5; change += 1) serve([`CHANGE${change}`]);
  assert.deepEqual(await watch.next(), listing(['SLOW']));
  assert.deepEqual(await watch.next(), listing(['CHANGE5']));
  // Loaded after the first pass had taken its volumes: since then, one pass.
  assert.equal(passes(), 1);
  assert.deepEqual(watch.lists.length, 2);
  watch.stop();
});

test('several watchers: each gets every listing it has not had, each stop ends only its own', LIMIT, async (t) => {
  serve(['EXAM']);
  const first = watcher(t);
  assert.deepEqual(await first.next(), listing(['EXAM']));
  // A watcher started later gets the same listing as its first, while the
  // running one is not given it again.
  const second = watcher(t);
  assert.deepEqual(await second.next(), listing(['EXAM']));
  assert.equal(first.lists.length, 1);
  serve(['STICK']);
  assert.deepEqual(await first.next(), listing(['STICK']));
  assert.deepEqual(await second.next(), listing(['STICK']));
  assert.notEqual(first.lists[1], second.lists[1], 'each gets an array of its own');
  first.stop();
  serve(['OTHER']);
  assert.deepEqual(await second.next(), listing(['OTHER']));
  assert.equal(first.lists.length, 2);
  assert.ok(!scripted.calls().includes('unwatch'), 'the watch ended while a watcher ran');
  second.stop();
  second.stop();
  assert.deepEqual(scripted.calls().filter((call) => call.endsWith('watch')), ['unwatch']);
});

test('stop() inside the callback: no call after it, the others still get the listing', LIMIT, async (t) => {
  serve(['EXAM']);
  let calls = 0;
  const stop = addon.watchDrives(() => {
    calls += 1;
    stop();
    stop();
  });
  t.after(stop);
  const other = watcher(t);
  await other.next();
  serve(['STICK']);
  assert.deepEqual(await other.next(), listing(['STICK']));
  assert.equal(calls, 1);
  other.stop();
});

test('readDrives keeps its one-request rule and delivers while a watcher\'s pass runs, and the other way round', LIMIT, async (t) => {
  serve(['SLOW'], { delayMs: 200 });
  const watch = watcher(t);
  await until(() => passes() === 1, 'the first pass');
  // The watcher's pass is not a request in progress.
  const seen = [];
  const first = new Promise((resolve) => addon.readDrives(resolve));
  addon.readDrives(() => seen.push('ignored'));
  assert.deepEqual(await first, listing(['SLOW']));
  assert.deepEqual(await watch.next(), listing(['SLOW']));
  // A request in progress does not hold a watcher's listing back.
  const request = readDrivesAsync(addon);
  serve(['FAST']);
  assert.deepEqual(await watch.next(), listing(['FAST']));
  await request;
  assert.deepEqual(seen, []);
  watch.stop();
});

test('a watch the system refuses throws an Error and leaves nothing running', () => {
  scripted.load({ volumes: [volume()], watchError: 'no session' });
  assert.throws(() => addon.watchDrives(() => {}), { name: 'Error', message: 'Could not watch the mounted volumes: no session' });
  assert.deepEqual(scripted.calls(), []);
});

test('a pass whose thread cannot start gives the error record readDrives gives; the next change tries again', LIMIT, async (t) => {
  scripted.load({ volumes: [volume()], threadError: 'Resource temporarily unavailable' });
  const watch = watcher(t);
  assert.deepEqual(await watch.next(), [drive({ hasError: true, error: 'Could not start the drive enumeration: Resource temporarily unavailable' })]);
  serve(['EXAM']);
  assert.deepEqual(await watch.next(), listing(['EXAM']));
  watch.stop();
});

test('a throwing callback reaches uncaughtException; it and the other watchers go on', () => {
  const child = runChild(`
    addon.scripted.load({ volumes: [volume('/Volumes/A')] });
    let calls = 0;
    process.on('uncaughtException', (error) => console.log('caught', error.message));
    const stop = addon.watchDrives((drives) => {
      calls += 1;
      console.log('listing', drives.map((d) => d.path).join());
      if (calls === 1) {
        setImmediate(() => addon.scripted.load({ volumes: [volume('/Volumes/B')] }));
        throw new Error('boom');
      }
      stop();
    });
    const stopOther = addon.watchDrives((drives) => {
      console.log('other', drives.map((d) => d.path).join());
      if (calls === 2) stopOther();
    });
  `);
  assertRanToItsEnd(child, 'listing /Volumes/A\ncaught boom\nother /Volumes/A\nlisting /Volumes/B\nother /Volumes/B\n');
});

test('a running watcher keeps the process alive; once stopped, the process exits by itself', () => {
  const child = runChild(`
    addon.scripted.load({ volumes: [] });
    const stop = addon.watchDrives(() => {});
    // Nothing else keeps the loop going: the timer is unreferenced.
    setTimeout(() => { console.log('alive'); stop(); }, 500).unref();
  `);
  assertRanToItsEnd(child, 'alive\n');
});

test('process.exit() with watchers running and a pass held does not crash', () => {
  assertExitDuringHeldPass("addon.watchDrives(() => console.log('delivered')); addon.watchDrives(() => console.log('delivered'));");
});

test('a worker whose environment ends with watchers running: every watcher ends, and the process exits', LIMIT, async (t) => {
  const source = `
    const { Worker } = require('node:worker_threads');
    const worker = new Worker(\`
      const { parentPort } = require('node:worker_threads');
      const { loadAddon } = require('wv-native-frame');
      const addon = loadAddon(\${JSON.stringify(${JSON.stringify(moduleDir)})}, 'wv_drive_reader_scripted');
      addon.scripted.load({ volumes: [] });
      addon.watchDrives(() => parentPort.postMessage('listing'));
      addon.watchDrives(() => {});
    \`, { eval: true });
    worker.once('message', () => worker.terminate().then((code) => console.log('terminated', code)));
  `;
  const child = spawn(process.execPath, ['-e', source], { cwd: moduleDir, env: childEnv({}), stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.exitCode === null && child.signalCode === null && process.kill(child.pid, 'SIGKILL'));
  let output = '';
  child.stdout.on('data', (data) => (output += data));
  child.stderr.on('data', (data) => (output += data));
  const [code, signal] = await once(child, 'exit');
  assert.equal(signal, null, output);
  assert.equal(code, 0, output);
  assert.equal(output, 'terminated 1\n');
});
