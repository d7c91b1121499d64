'use strict';

// The Linux provider against real X servers (Xvfb) and stand-ins for the
// faults a real one cannot show. The module under test runs in this process
// (kept connection included) or, where this process must keep answering as
// a fake server, in a child.
const assert = require('node:assert/strict');
const { spawn, spawnSync, execFile } = require('node:child_process');
const { once } = require('node:events');
const path = require('node:path');
const { test, childEnv,
  libraryFile,
  libraryHidingMissing,
  xcbMissing,
  xvfbMissing,
  startXvfb,
  stopXvfb: stopServer,
  stopAllXvfb,
  unusedHighDisplay,
  useLayouts, } = require('wv-native-frame/testing');

const { startFakeXServer, startXkbRewritingProxy } = require('./fixtures/fake-x-server');

const MODULE_DIR = path.join(__dirname, '..');
const lang = require('..');

// A call must end; one that hangs fails its test instead of the whole run.
const LIMIT = { timeout: 30000 };

const skipX = xvfbMissing();

function listOn(display) {
  process.env.DISPLAY = display;
  return lang.listKeyboardLanguages();
}

const activeKey = (listing) => listing.filter((entry) => entry.active).map((entry) => entry.key);

// What another client sees: the module in a child process, with its own
// connection. Asynchronous, so that this process can go on serving as a fake
// server meanwhile.
function listInChild(env, script = 'out(lang.listKeyboardLanguages())') {
  const source = `const lang = require(${JSON.stringify(MODULE_DIR)});
    const out = (value) => process.stdout.write(JSON.stringify(value) + '\\n');
    ${script}`;
  return new Promise((resolve, reject) => {
    execFile(process.execPath, ['-e', source], { env: childEnv(env), timeout: 20000 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`child failed: ${error.message}\n${stderr}`));
      else resolve(stdout.trim().split('\n').map((line) => JSON.parse(line)));
    });
  });
}

test.after(stopAllXvfb);

test('the groups of us,de,fr: three sources in group order, the locked group active', { ...LIMIT, skip: skipX }, async () => {
  const server = await startXvfb();
  useLayouts(server.display, 'us,de,fr');
  assert.deepEqual(listOn(server.display), [
    { active: true, key: '0', name: 'English (US)' },
    { active: false, key: '1', name: 'German' },
    { active: false, key: '2', name: 'French' },
  ]);

  // The mark follows each selection, here and in another client at once.
  for (const key of ['1', '2', '0', '2']) {
    assert.equal(lang.setKeyboardLanguage(key), undefined);
    assert.deepEqual(activeKey(listOn(server.display)), [key]);
    const [seenByOther] = await listInChild({ DISPLAY: server.display });
    assert.deepEqual(activeKey(seenByOther), [key]);
  }

  // Keys that name no group select nothing; the key readings of the listing still hold.
  for (const key of ['3', '-1', '99999999999', '', '   ']) {
    lang.setKeyboardLanguage(key);
    assert.deepEqual(activeKey(listOn(server.display)), ['2'], `key ${JSON.stringify(key)}`);
  }
  for (const [key, expected] of [['x', '0'], [' 1', '1'], ['2abc', '2'], ['+0', '0']]) {
    lang.setKeyboardLanguage(key);
    assert.deepEqual(activeKey(listOn(server.display)), [expected], `key ${JSON.stringify(key)}`);
  }
  await stopServer(server);
});

test('the group count comes from the server: one layout twice is one group or two, as the server keeps it', { ...LIMIT, skip: skipX }, async () => {
  const server = await startXvfb();
  useLayouts(server.display, 'us,de,us');
  const listing = listOn(server.display);
  assert.deepEqual(
    listing.map((entry) => entry.name),
    ['English (US)', 'German', 'English (US)']
  );
  // The two English groups share one name atom; the mark stays on the group.
  lang.setKeyboardLanguage('2');
  assert.deepEqual(listOn(server.display), [
    { active: false, key: '0', name: 'English (US)' },
    { active: false, key: '1', name: 'German' },
    { active: true, key: '2', name: 'English (US)' },
  ]);

  useLayouts(server.display, 'us,us');
  assert.deepEqual(listOn(server.display), [{ active: true, key: '0', name: 'English (US)' }]);
  await stopServer(server);
});

test('a server that dies between two calls: an empty listing, then a new server on that display is found', { ...LIMIT, skip: skipX }, async () => {
  const server = await startXvfb(unusedHighDisplay());
  useLayouts(server.display, 'us,de');
  assert.equal(listOn(server.display).length, 2);
  await stopServer(server);

  assert.deepEqual(listOn(server.display), []);
  assert.equal(lang.setKeyboardLanguage('1'), undefined);
  assert.deepEqual(listOn(server.display), []);

  const successor = await startXvfb(server.display);
  useLayouts(successor.display, 'fr,de');
  assert.deepEqual(listOn(successor.display), [
    { active: true, key: '0', name: 'French' },
    { active: false, key: '1', name: 'German' },
  ]);
  await stopServer(successor);
});

test('a stopped server: calls give up instead of hanging, and the module recovers when it resumes', { ...LIMIT, skip: skipX }, async () => {
  const server = await startXvfb();
  useLayouts(server.display, 'us,de');
  assert.equal(listOn(server.display).length, 2);

  process.kill(server.pid, 'SIGSTOP');
  try {
    // On the kept connection, then on a fresh connect in this process and in
    // a new one.
    assert.deepEqual(listOn(server.display), []);
    assert.equal(lang.setKeyboardLanguage('1'), undefined);
    assert.deepEqual(listOn(server.display), []);
    assert.deepEqual(await listInChild({ DISPLAY: server.display }), [[]]);
  } finally {
    process.kill(server.pid, 'SIGCONT');
  }

  // The connect left waiting completes once the server runs again.
  let listing = [];
  for (let tries = 0; tries < 100 && listing.length === 0; tries += 1) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    listing = listOn(server.display);
  }
  assert.deepEqual(activeKey(listing), ['0']);
  assert.equal(listing.length, 2);
  await stopServer(server);
});

// The bound of a call, plus what a loaded machine may take to wake it; and
// what "at once" allows for a call that waits on nothing.
const FIRST_CALL_MS = 500 + 250;
const AT_ONCE_MS = 100;

function timed(call) {
  const start = process.hrtime.bigint();
  const value = call();
  return { value, ms: Number(process.hrtime.bigint() - start) / 1e6 };
}

test('a stopped server costs only the first call its wait; later calls return at once until it answers again', { ...LIMIT, skip: skipX }, async () => {
  const server = await startXvfb();
  useLayouts(server.display, 'us,de');
  assert.equal(listOn(server.display).length, 2);

  process.kill(server.pid, 'SIGSTOP');
  let calls;
  let fresh;
  try {
    // With the connection kept from before, and in a process that has none.
    calls = [
      timed(() => listOn(server.display)),
      timed(() => listOn(server.display)),
      timed(() => lang.setKeyboardLanguage('1')),
      timed(() => listOn(server.display)),
    ];
    [fresh] = await listInChild(
      { DISPLAY: server.display },
      `const timed = ${timed.toString()};
       out([0, 1, 2].map(() => timed(() => lang.listKeyboardLanguages())));`
    );
  } finally {
    process.kill(server.pid, 'SIGCONT');
  }
  for (const [where, [first, ...later]] of [['kept connection', calls], ['fresh process', fresh]]) {
    assert.ok(first.ms <= FIRST_CALL_MS, `${where}: the first call took ${first.ms} ms`);
    for (const call of later) assert.ok(call.ms < AT_ONCE_MS, `${where}: a later call took ${call.ms} ms`);
    for (const call of [first, ...later]) assert.ok(call.value === undefined || call.value.length === 0, where);
  }

  // Answering again, the server is found without a call having to wait.
  let listing = [];
  for (let tries = 0; tries < 100 && listing.length === 0; tries += 1) {
    await new Promise((resolve) => setTimeout(resolve, 20));
    listing = listOn(server.display);
  }
  assert.equal(listing.length, 2);
  await stopServer(server);
});

// A server slower than usual but within the bound: stopped, and resumed by a
// process of its own SLOW_MS later, while the call waits for it.
const SLOW_MS = 200;
const RESUME = `sleep ${SLOW_MS / 1000}; kill -CONT "$0"`;

test('a slow server that answers within the bound is still listed, on the kept connection and on a fresh one', { ...LIMIT, skip: skipX }, async (t) => {
  const server = await startXvfb();
  t.after(() => stopServer(server));
  useLayouts(server.display, 'us,de');
  assert.equal(listOn(server.display).length, 2);

  process.kill(server.pid, 'SIGSTOP');
  const resumer = spawn('sh', ['-c', RESUME, String(server.pid)], { stdio: 'ignore' });
  const resumed = once(resumer, 'exit');
  const kept = timed(() => listOn(server.display));
  await resumed;
  assert.deepEqual(kept.value.map((entry) => entry.key), ['0', '1'], `after ${kept.ms} ms`);

  // The child stops the server itself, so that its connect is what waits.
  const [fresh] = await listInChild(
    { DISPLAY: server.display },
    `process.kill(${server.pid}, 'SIGSTOP');
     require('node:child_process').spawn('sh', ['-c', ${JSON.stringify(RESUME)}, '${server.pid}'], { stdio: 'ignore' });
     out(lang.listKeyboardLanguages());`
  );
  assert.deepEqual(fresh.map((entry) => entry.key), ['0', '1']);
});

// A locked group past the last one (4 of 3) comes into range by the rule of
// the server's groupsWrap control, as the server reads keys with it.
const outOfRangeCases = [
  { rule: 'wraps around', groupsWrap: 0x00, active: '1' },
  { rule: 'clamps into range', groupsWrap: 0x40, active: '2' },
  { rule: 'redirects into range, to group 0', groupsWrap: 0x80, active: '0' },
];

test('a locked group past the last one is the group the server\'s out-of-range rule gives', { ...LIMIT, skip: skipX }, async (t) => {
  const server = await startXvfb();
  t.after(() => stopServer(server));
  useLayouts(server.display, 'us,de,fr');
  for (const { rule, groupsWrap, active } of outOfRangeCases) {
    const proxy = await startXkbRewritingProxy(server.display, { lockedGroup: 4, groupsWrap });
    t.after(() => proxy.close());
    const [listing] = await listInChild({ DISPLAY: proxy.display });
    assert.deepEqual(activeKey(listing), [active], `a server whose rule ${rule}: ${JSON.stringify(listing)}`);
  }
});

// The stand-ins must be asked: without libxcb the module answers empty
// without connecting.
test('no usable display: an empty listing, nothing selected, the process lives on', { ...LIMIT, skip: xcbMissing() }, async () => {
  const fakeNoXkb = await startFakeXServer('no-xkb');
  const fakeSilent = await startFakeXServer('silent');
  try {
    const cases = [
      { name: 'DISPLAY unset', env: {} },
      { name: 'DISPLAY empty', env: { DISPLAY: '' } },
      { name: 'DISPLAY not a display name', env: { DISPLAY: 'not a display' } },
      { name: 'no server on the display', env: { DISPLAY: ':6999' } },
      { name: 'a server without XKB', env: { DISPLAY: fakeNoXkb.display } },
      { name: 'a server that never answers', env: { DISPLAY: fakeSilent.display } },
    ];
    for (const { name, env } of cases) {
      const answers = await listInChild(
        env,
        "out(lang.listKeyboardLanguages()); out(lang.setKeyboardLanguage('0') ?? null); out(lang.listKeyboardLanguages());"
      );
      assert.deepEqual(answers, [[], null, []], name);
    }
    // The stand-in was asked for the extension, so the empty answer came from
    // its reply, not from a failed connect.
    assert.ok(fakeNoXkb.requests.includes(98));
  } finally {
    await fakeNoXkb.close();
    await fakeSilent.close();
  }
});

// Each library is hidden from a child by mounting /dev/null over it in a
// mount namespace of the child's own.
test('without libxcb or libxcb-xkb the module still loads and answers empty', { ...LIMIT, skip: skipX || libraryHidingMissing() }, async () => {
  const server = await startXvfb();
  useLayouts(server.display, 'us,de');
  const script = `const lang = require(${JSON.stringify(MODULE_DIR)});
    const listing = lang.listKeyboardLanguages();
    process.stdout.write(JSON.stringify([listing, lang.setKeyboardLanguage('1') ?? null]));`;
  const run = (hidden) => {
    const command = hidden ? `mount --bind /dev/null "${hidden}" && exec "$0" -e "$1"` : 'exec "$0" -e "$1"';
    const result = spawnSync('unshare', ['-m', 'sh', '-c', command, process.execPath, script], {
      env: childEnv({ DISPLAY: server.display }),
      encoding: 'utf8',
      timeout: 20000,
    });
    assert.equal(result.status, 0, result.stderr);
    return JSON.parse(result.stdout);
  };
  // Unhidden, the same child lists both groups and selects the second.
  assert.equal(run(null)[0].length, 2);
  assert.deepEqual(activeKey(listOn(server.display)), ['1']);
  lang.setKeyboardLanguage('0');
  for (const soname of ['libxcb.so.1', 'libxcb-xkb.so.1']) {
    const file = libraryFile(soname);
    assert.ok(file, `${soname} not found by ldconfig`);
    assert.deepEqual(run(file), [[], null], soname);
  }
  // Nothing was selected through the hidden libraries.
  assert.deepEqual(activeKey(listOn(server.display)), ['0']);
  await stopServer(server);
});
