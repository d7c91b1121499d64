'use strict';

// The promise entry: calls that overlap a running pass share the one pass
// after it, so none is dropped and each gets a listing read after it asked.
// The sharing runs here over the scripted build's real request handling.
const test = require('node:test');
const assert = require('node:assert/strict');
const { sharedPasses } = require('../lib/shared-passes');
const { scriptedAddon, volume, drive } = require('./fixtures/scripted');

const addon = scriptedAddon();
const { scripted } = addon;
const readDrives = sharedPasses(addon.readDrives);

// A pass over one volume named `name` that takes `delayMs`.
function serve(name, delayMs = 0) {
  scripted.load({ volumes: [volume({ path: `/Volumes/${name}`, attributes: { freeSize: 1, delayMs } })] });
}

const listed = (name) => [drive({ path: `/Volumes/${name}`, device: '/dev/disk2', description: 'EXAM', size: 1, removable: true, usb: true })];
// A promise that never settles fails its test instead of stalling the run.
const LIMIT = { timeout: 20000 };

const passes = () => scripted.calls().filter((call) => call === 'list').length;

function passStarted() {
  return new Promise((resolve) => {
    const check = () => (passes() > 0 ? resolve() : setImmediate(check));
    check();
  });
}

test('calls during a pass wait for the next one and share it; the running one is not joined', LIMIT, async () => {
  serve('FIRST', 100);
  const first = readDrives();
  const second = readDrives();
  // Loaded once the first pass has taken its volumes: only the next pass
  // reads it.
  await passStarted();
  serve('SECOND');
  const third = readDrives();
  assert.notEqual(second, first);
  assert.equal(third, second);
  assert.deepEqual(await first, listed('FIRST'));
  assert.deepEqual(await second, listed('SECOND'));
  assert.equal(passes(), 1);
});

test('a call from a settled promise\'s handler, or from a tick it queues, gets a listing', LIMIT, async () => {
  serve('ONE');
  const [fromThen, fromTick] = await new Promise((resolve) => {
    readDrives().then(() => {
      const queued = readDrives();
      resolve(Promise.all([queued, new Promise((tick) => process.nextTick(() => tick(readDrives())))]));
    });
  });
  assert.deepEqual(fromThen, listed('ONE'));
  assert.deepEqual(fromTick, listed('ONE'));
});

test('a storm of calls from ticks, promise jobs and timers: every one settles, in at most two passes a burst', LIMIT, async () => {
  serve('STORM', 5);
  const settled = [];
  const ask = () => settled.push(readDrives());
  for (let i = 0; i < 40; i += 1) {
    const schedule = [ask, () => process.nextTick(ask), () => queueMicrotask(ask), () => setTimeout(ask, i % 7)][i % 4];
    schedule();
  }
  await new Promise((resolve) => setTimeout(resolve, 50));
  const listings = await Promise.all(settled);
  assert.equal(listings.length, 40);
  for (const listing of listings) assert.deepEqual(listing, listed('STORM'));
  assert.ok(passes() <= new Set(listings).size, 'a pass whose listing nobody got');
});

test('the installed entry answers with the production listing', LIMIT, async () => {
  const promises = require('wv-drive-reader/promises');
  assert.deepEqual(Object.keys(promises), ['readDrives']);
  const pending = promises.readDrives();
  assert.ok(pending instanceof Promise);
  const [drives, overlapping] = await Promise.all([pending, promises.readDrives()]);
  assert.ok(Array.isArray(drives) && Array.isArray(overlapping));
});
