'use strict';

// readDrives: argument tests, one request at a time, delivery on the
// JavaScript thread inside a callback scope, and what ends a request.
const { test } = require('wv-native-frame/testing');
const assert = require('node:assert/strict');
const {
  scriptedAddon,
  volume,
  drive,
  examDrive,
  readDrivesAsync,
  CALLBACK_ARGUMENT_CASES,
  runScriptedChild: runChild,
  assertRanToItsEnd,
  assertExitDuringHeldPass,
} = require('./fixtures/scripted');

const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { childEnv } = require('wv-native-frame/testing');

const moduleDir = path.join(__dirname, '..');
const addon = scriptedAddon();
const { scripted } = addon;

for (const { name, args, message } of CALLBACK_ARGUMENT_CASES) {
  test(`readDrives with ${name} raises "${message}" and starts nothing`, async () => {
    scripted.load({ volumes: [volume()] });
    assert.throws(() => addon.readDrives(...args), { name: 'TypeError', message });
    assert.deepEqual(scripted.calls(), []);
    // The module is still idle.
    assert.deepEqual(await readDrivesAsync(addon), [examDrive]);
  });
}

test('readDrives returns undefined at once and ignores arguments after the first', async () => {
  scripted.load({ volumes: [volume()] });
  let returned = false;
  const delivered = new Promise((resolve) => {
    const result = addon.readDrives(
      (drives) => resolve({ drives, afterReturn: returned }),
      'extra',
      42
    );
    assert.equal(result, undefined);
    returned = true;
  });
  assert.deepEqual(await delivered, { drives: [examDrive], afterReturn: true });
});

test('a second call before delivery is ignored; its callback is never called', async () => {
  scripted.load({ volumes: [volume()] });
  const seen = [];
  const first = new Promise((resolve) => addon.readDrives((drives) => resolve(seen.push(drives))));
  addon.readDrives(() => seen.push('second'));
  await first;
  // A later request is delivered, and the ignored callback still never ran.
  assert.deepEqual(await readDrivesAsync(addon), [examDrive]);
  assert.deepEqual(seen, [[examDrive]]);
  assert.deepEqual(
    scripted.calls().filter((call) => call === 'list'),
    ['list', 'list']
  );
});

test('a call inside the callback is ignored; one made after it starts a new pass', async () => {
  scripted.load({ volumes: [volume()] });
  let inner = 0;
  await new Promise((resolve) =>
    addon.readDrives(() => {
      addon.readDrives(() => inner++);
      resolve();
    })
  );
  assert.deepEqual(await readDrivesAsync(addon), [examDrive]);
  assert.equal(inner, 0);
});

test('work queued by the callback runs right after it and may start a request', async () => {
  scripted.load({ volumes: [volume()] });
  const order = [];
  let beforeImmediate;
  const next = await new Promise((resolve) =>
    addon.readDrives(() => {
      order.push('cb');
      process.nextTick(() => {
        order.push('tick');
        addon.readDrives(resolve);
      });
      Promise.resolve().then(() => {
        order.push('promise');
        beforeImmediate = [...order];
      });
      setImmediate(() => order.push('immediate'));
    })
  );
  assert.deepEqual(beforeImmediate, ['cb', 'tick', 'promise']);
  assert.deepEqual(next, [examDrive]);
});

test('awaited requests follow one another', async () => {
  scripted.load({ volumes: [volume()] });
  for (let round = 0; round < 3; round++) {
    assert.deepEqual(await readDrivesAsync(addon), [examDrive]);
  }
});

test('a worker thread that cannot start: one error record, later, then idle again', async () => {
  scripted.load({ volumes: [volume()], threadError: 'Resource temporarily unavailable' });
  let returned = false;
  const delivered = new Promise((resolve) => {
    addon.readDrives((drives) => resolve({ drives, afterReturn: returned }));
    returned = true;
  });
  assert.deepEqual(await delivered, {
    drives: [
      drive({
        hasError: true,
        error: 'Could not start the drive enumeration: Resource temporarily unavailable',
      }),
    ],
    afterReturn: true,
  });
  assert.deepEqual(scripted.calls(), []);
  scripted.load({ volumes: [volume()] });
  assert.deepEqual(await readDrivesAsync(addon), [examDrive]);
});

test('a throwing callback reaches uncaughtException and the next request is delivered', () => {
  // The handler runs while the delivery is still under way, so a call made
  // in it is ignored like one made in the callback; work it queues is not.
  const child = runChild(`
    addon.scripted.load({ volumes: [] });
    process.on('uncaughtException', (error) => {
      console.log('caught', error.message);
      addon.readDrives(() => console.log('ignored'));
      setImmediate(() => addon.readDrives((drives) => console.log('next', JSON.stringify(drives))));
    });
    addon.readDrives(() => { throw new Error('boom'); });
  `);
  assertRanToItsEnd(child, 'caught boom\nnext []\n');
});

test('a throwing callback with no handler ends the process as an uncaught exception', () => {
  const child = runChild(`
    addon.scripted.load({ volumes: [] });
    addon.readDrives(() => { throw new Error('boom'); });
  `);
  assert.equal(child.status, 1);
  assert.match(child.stderr, /Error: boom/);
});

test('a process that calls readDrives once prints the array and exits by itself', () => {
  const child = runChild(`
    addon.scripted.load({ volumes: [volume('/Volumes/EXAM')] });
    addon.readDrives((drives) => console.log(drives.map((d) => d.path).join()));
  `);
  assertRanToItsEnd(child, '/Volumes/EXAM\n');
});

test('a request in progress keeps the process alive until its delivery', () => {
  const child = runChild(`
    addon.scripted.load({ volumes: [volume('/Volumes/SLOW', { attributes: { freeSize: 1, delayMs: 300 }, name: { value: 'SLOW' } })] });
    addon.readDrives((drives) => console.log('delivered', drives.length));
  `);
  assertRanToItsEnd(child, 'delivered 1\n');
});

test('process.exit() while a pass is running does not crash', () => {
  assertExitDuringHeldPass("addon.readDrives(() => console.log('delivered'));");
});

// The passes' thread is kept from one pass to the next, and ends with the
// environment that used it: a worker that made requests leaves no thread.
const KEPT_THREAD = `
const fs = require('node:fs');
const { Worker } = require('node:worker_threads');
const threads = () => Number(/^Threads:\\s+(\\d+)/m.exec(fs.readFileSync('/proc/self/status', 'utf8'))[1]);
const before = threads();
const worker = new Worker(\`
  const fs = require('node:fs');
  const { parentPort } = require('node:worker_threads');
  const { loadAddon } = require('wv-native-frame');
  const addon = loadAddon(process.cwd(), 'wv_drive_reader_scripted');
  const threads = \${threads.toString()};
  addon.scripted.load({ volumes: [] });
  const idle = threads();
  let requests = 0;
  const next = () => addon.readDrives(() => (++requests < 50 ? setImmediate(next) : parentPort.postMessage(threads() - idle)));
  next();
\`, { eval: true });
worker.once('message', async (added) => {
  await worker.terminate();
  // Told to end, the kept thread takes a moment to go.
  for (let waited = 0; threads() > before && waited < 5000; waited += 10) await new Promise((r) => setTimeout(r, 10));
  console.log(JSON.stringify({ added, left: threads() - before }));
});
`;

test('requests in a row share one kept pass thread, which the end of their worker ends', { skip: process.platform !== 'linux' && 'reads /proc/self/status', timeout: 30000 }, () => {
  const child = spawnSync(process.execPath, ['-e', KEPT_THREAD], { cwd: moduleDir, env: childEnv({}), encoding: 'utf8', timeout: 20000 });
  assert.equal(child.status, 0, child.stderr);
  assert.deepEqual(JSON.parse(child.stdout), { added: 1, left: 0 });
});
