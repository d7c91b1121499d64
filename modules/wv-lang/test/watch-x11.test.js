'use strict';

// watchKeyboardLanguages on real X servers (Xvfb with several layouts): the
// groups locked by another client (the module in another process, with a
// connection of its own) and by this one, setxkbmap changing the layouts, the
// server killed and started again on the same display; then the watcher's
// hold on the process, its end with the process and with a worker, and many
// starts and stops.
const assert = require('node:assert/strict');
const { execFile, spawn } = require('node:child_process');
const path = require('node:path');
const { test, childEnv,
  runNodeScript,
  xvfbMissing,
  startXvfb,
  stopXvfb,
  unusedHighDisplay,
  stopAllXvfb,
  useLayouts, } = require('wv-native-frame/testing');

const { deliveries, settle } = require('./fixtures/deliveries');

const MODULE_DIR = path.join(__dirname, '..');
const lang = require('..');

const LIMIT = { timeout: 60000 };
const skip = xvfbMissing();

const listing = (names, active) => names.map((name, key) => ({ active: key === active, key: String(key), name }));

// Another X client locks a group: the module in a process of its own.
function lockInOtherClient(display, key) {
  const script = `require(${JSON.stringify(MODULE_DIR)}).setKeyboardLanguage(${JSON.stringify(key)})`;
  return new Promise((resolve, reject) => {
    execFile(process.execPath, ['-e', script], { env: childEnv({ DISPLAY: display }), timeout: 20000 }, (error, _, stderr) =>
      error ? reject(new Error(`${error.message}\n${stderr}`)) : resolve()
    );
  });
}

async function serverWith(t, layouts) {
  const server = await startXvfb();
  t.after(() => stopXvfb(server));
  useLayouts(server.display, layouts);
  process.env.DISPLAY = server.display;
  return server;
}

function watchIn(t, callback) {
  const stop = lang.watchKeyboardLanguages(callback);
  t.after(stop);
  return stop;
}

test.after(stopAllXvfb);

test('groups locked by another client and by this one, and setxkbmap changing the layouts, each told once', { ...LIMIT, skip }, async (t) => {
  const server = await serverWith(t, 'us,de,fr');
  const watcher = deliveries();
  watchIn(t, watcher.callback);
  assert.deepEqual(await watcher.next('the first list'), listing(['English (US)', 'German', 'French'], 0));

  await lockInOtherClient(server.display, '2');
  assert.deepEqual(await watcher.next('group 2 locked by another client'), listing(['English (US)', 'German', 'French'], 2));
  lang.setKeyboardLanguage('1');
  assert.deepEqual(await watcher.next('group 1 locked here'), listing(['English (US)', 'German', 'French'], 1));

  // A layout reload arrives as keyboard, map and names notifies, not as a
  // state change.
  useLayouts(server.display, 'de,fr');
  assert.deepEqual(await watcher.next('the layouts changed'), listing(['German', 'French'], 1));
  // Loaded again as they stand, and the group locked again: the list is
  // the same, so the next one told is the change after them.
  useLayouts(server.display, 'de,fr');
  await lockInOtherClient(server.display, '1');
  useLayouts(server.display, 'de,fr,us');
  assert.deepEqual(await watcher.next('a third layout'), listing(['German', 'French', 'English (US)'], 1));
  await settle();
  assert.equal(watcher.pending(), 0);
});

test('several watchers on one server: each told, one stopped from inside its callback', { ...LIMIT, skip }, async (t) => {
  const server = await serverWith(t, 'us,de');
  const kept = deliveries();
  watchIn(t, kept.callback);
  const stoppedIn = [];
  const stopSelf = watchIn(t, (list) => {
    stoppedIn.push(list);
    if (list.some((entry) => entry.key === '1' && entry.active)) stopSelf();
  });
  assert.deepEqual(await kept.next(), listing(['English (US)', 'German'], 0));
  await lockInOtherClient(server.display, '1');
  assert.deepEqual(await kept.next(), listing(['English (US)', 'German'], 1));
  await lockInOtherClient(server.display, '0');
  assert.deepEqual(await kept.next(), listing(['English (US)', 'German'], 0));
  assert.deepEqual(stoppedIn, [listing(['English (US)', 'German'], 0), listing(['English (US)', 'German'], 1)]);
});

test('the server killed and started again on the same display: [] once, then the new server\'s list', { ...LIMIT, skip }, async (t) => {
  const server = await startXvfb(unusedHighDisplay());
  t.after(() => stopXvfb(server));
  useLayouts(server.display, 'us,de');
  process.env.DISPLAY = server.display;
  const watcher = deliveries();
  watchIn(t, watcher.callback);
  assert.deepEqual(await watcher.next(), listing(['English (US)', 'German'], 0));

  process.kill(server.pid, 'SIGKILL');
  assert.deepEqual(await watcher.next('[] for the server gone'), []);
  // Kept down for longer than the longest delay between connects.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const successor = await startXvfb(server.display);
  t.after(() => stopXvfb(successor));
  useLayouts(successor.display, 'fr,de');
  // The watch may connect before or after the layouts are set; either way
  // the last list told is the new server's layouts, and [] is not told again.
  let list = await watcher.next('the new server');
  if (list.length === 1) list = await watcher.next('the new server with its layouts');
  assert.deepEqual(list, listing(['French', 'German'], 0));
  // The new connection listens.
  await lockInOtherClient(successor.display, '1');
  assert.deepEqual(await watcher.next('a lock on the new server'), listing(['French', 'German'], 1));
});

// Runs a script in a child on the display, once it has ended by itself;
// gives what it printed, one JSON value a line.
function runScript(display, source, args = []) {
  const script = `const out = (value) => process.stdout.write(JSON.stringify(value) + '\\n');
    ${source}`;
  const result = runNodeScript('-e', [script, ...args], { env: { DISPLAY: display }, timeoutMs: 30000 });
  return result.stdout.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

test('a running watcher keeps the process alive until it is stopped', { ...LIMIT, skip }, async (t) => {
  const server = await serverWith(t, 'us,de');
  const script = `const lang = require(${JSON.stringify(MODULE_DIR)});
    const stop = lang.watchKeyboardLanguages(() => process.stdout.write('told\\n'));
    // A signal listener keeps nothing alive.
    process.on('SIGUSR2', () => { stop(); stop(); process.stdout.write('stopped\\n'); });`;
  const child = spawn(process.execPath, ['-e', script], { env: childEnv({ DISPLAY: server.display }), stdio: ['ignore', 'pipe', 'pipe'] });
  t.after(() => child.exitCode === null && child.kill('SIGKILL'));
  let output = '';
  child.stdout.on('data', (chunk) => (output += chunk));
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  while (!output.includes('told')) await new Promise((resolve) => setTimeout(resolve, 20));
  // Its first list told, the child has nothing else to do but watch.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.equal(child.exitCode, null, 'the process ended while its watcher ran');
  child.kill('SIGUSR2');
  assert.deepEqual(await exited, { code: 0, signal: null });
  assert.equal(output, 'told\nstopped\n');
});

test('process.exit() with watchers running, from a callback and from a timer', { ...LIMIT, skip }, async (t) => {
  const server = await serverWith(t, 'us,de');
  for (const exitFrom of ['callback', 'timer']) {
    const script = `const lang = require(${JSON.stringify(MODULE_DIR)});
      for (let i = 0; i < 3; i += 1) {
        lang.watchKeyboardLanguages(() => {
          if (${JSON.stringify(exitFrom)} === 'callback') process.exit(7);
        });
      }
      if (${JSON.stringify(exitFrom)} === 'timer') setTimeout(() => process.exit(7), 5);`;
    const result = await new Promise((resolve) =>
      execFile(process.execPath, ['-e', script], { env: childEnv({ DISPLAY: server.display }), timeout: 20000 }, (error, stdout, stderr) =>
        resolve({ code: error ? error.code : 0, signal: error ? error.signal : null, stderr })
      )
    );
    assert.deepEqual(result, { code: 7, signal: null, stderr: '' }, exitFrom);
  }
});

test('the end of the environment ends its watchers: a worker terminated or exiting while they run', { ...LIMIT, skip }, async (t) => {
  const server = await serverWith(t, 'us,de');
  const lines = runScript(
    server.display,
    `const { Worker } = require('node:worker_threads');
    const body = (ending) => \`
      const { parentPort } = require('node:worker_threads');
      const lang = require(\${JSON.stringify(${JSON.stringify(MODULE_DIR)})});
      let told = 0;
      for (let i = 0; i < 3; i += 1) {
        lang.watchKeyboardLanguages((list) => {
          told += 1;
          if (told === 3) { parentPort.postMessage(list.length); \${ending} }
        });
      }\`;
    const run = (ending, end) => new Promise((resolve) => {
      const worker = new Worker(body(ending), { eval: true });
      worker.on('message', (count) => { out(count); end(worker); });
      worker.on('exit', (code) => resolve(code));
    });
    (async () => {
      out(await run('', (worker) => worker.terminate()));
    })();`
  );
  // The main thread ended by itself once the worker had gone.
  assert.deepEqual(lines, [2, 1]);
  // A worker that exits by itself while watching: it loads the module in a
  // process of its own, since the module is loaded once per process.
  const exiting = runScript(
    server.display,
    `const { Worker } = require('node:worker_threads');
    const worker = new Worker(\`
      const lang = require(\${JSON.stringify(${JSON.stringify(MODULE_DIR)})});
      lang.watchKeyboardLanguages(() => process.exit(3));
      lang.watchKeyboardLanguages(() => {});\`, { eval: true });
    worker.on('exit', (code) => out(code));`
  );
  assert.deepEqual(exiting, [3]);
});

test('a connected watcher that waits wakes the process for nothing: no timer, no polling', { ...LIMIT, skip }, async (t) => {
  const server = await serverWith(t, 'us,de');
  // The main thread's voluntary context switches: each time it slept in the
  // loop and was woken. The window's own timer is one of them.
  const [wakeups] = runScript(
    server.display,
    `const lang = require(${JSON.stringify(MODULE_DIR)});
    const sleeps = () => Number(require('node:fs').readFileSync('/proc/self/status', 'utf8').match(/^voluntary_ctxt_switches:\\s+(\\d+)/m)[1]);
    let stop;
    stop = lang.watchKeyboardLanguages(() => {
      setTimeout(() => {
        const before = sleeps();
        setTimeout(() => { out(sleeps() - before); stop(); }, 5000);
      }, 500);
    });`
  );
  // A timer or poll of a second would wake it five times more.
  assert.ok(wakeups <= 3, `woken ${wakeups} times in 5 s`);
});

test('10,000 starts and stops leave descriptors, threads and memory as they were', { ...LIMIT, skip }, async (t) => {
  const server = await serverWith(t, 'us,de');
  const result = runNodeScript('--expose-gc', [path.join(__dirname, 'fixtures', 'watch-cycles.js'), '10000'], {
    env: { DISPLAY: server.display },
    timeoutMs: 50000,
  });
  const { before, after, listed } = JSON.parse(result.stdout);
  assert.equal(listed, 2, 'the watch still works afterwards');
  assert.equal(after.descriptors, before.descriptors, 'descriptors');
  assert.ok(after.threads <= before.threads, `threads: ${before.threads} before, ${after.threads} after`);
  // A watcher's callback and stop function kept alive would hold more than
  // a megabyte over 10,000 cycles; what the heap grows by otherwise is code.
  assert.ok(after.heapUsedKiB - before.heapUsedKiB < 1024, `heap: ${JSON.stringify({ before, after })}`);
  assert.ok(after.rssKiB - before.rssKiB < 32 * 1024, `resident: ${JSON.stringify({ before, after })}`);
});
