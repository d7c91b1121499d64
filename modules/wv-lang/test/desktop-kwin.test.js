'use strict';

// The KWin table (src/linux/kwin_desktop.cc) against a real KWin
// (kwin_wayland --virtual) on a session bus of its own, started once for
// the file, with the layouts us, de, fr: its list against KWin's own answer
// (qdbus), selections, a switch and a new list KWin makes told through the
// subscription, KWin and the bus stopped (every call ends with its reason),
// and KWin killed, then the bus ended, under a subscription. Then the module
// itself in KWin's session: the session's provider picks KWin, and its
// calls and its watch reach KWin, never the X display the session names.
// KWin reconfigured to one layout gives org.kde.keyboard up: the session is
// still KWin's, with nothing to list or switch to, until a second layout.
const { test } = require('wv-native-frame/testing');
const assert = require('node:assert/strict');
const {
  stop,
  startSession,
  runAs,
  waitForOwner,
  stopSession,
  startDriver,
  startClient,
  endedByItself,
  startXDisplay,
  call,
  nextNews,
  whileStopped,
  goneUnderWatch,
  listedAfterNews,
  asListed,
  toldAfterNews,
} = require('./fixtures/bus-desktops');
const kwinFixture = require('./fixtures/kwin');

const LIMIT = { timeout: 60000 };
const skip = kwinFixture.kwinMissing();

let session;
let driver;

const writeLayouts = (layouts) => kwinFixture.writeLayouts(session, layouts);
const reconfigure = (layouts) => kwinFixture.reconfigure(session, layouts);
const startKWin = () => kwinFixture.startKWin(session, 'wayland-wv');

// KWin's own answers.
const qdbus = (method, ...args) => runAs(session, 'qdbus', ['org.kde.keyboard', '/Layouts', `org.kde.KeyboardLayouts.${method}`, ...args]);
function kwinLayouts() {
  const literal = runAs(session, 'qdbus', ['--literal', 'org.kde.keyboard', '/Layouts', 'org.kde.KeyboardLayouts.getLayoutsList']);
  const text = '"((?:[^"\\\\]|\\\\.)*)"';
  return [...literal.matchAll(new RegExp(`\\(sss\\) ${text}, ${text}, ${text}`, 'g'))].map((match) => match[3]);
}
const kwinActive = () => Number(qdbus('getLayout').trim());
const kwinListing = () => ({ names: kwinLayouts(), active: kwinActive() });

let kwin;
let xDisplay;
test.before(async () => {
  if (skip) return;
  session = await startSession('wv-lang-kwin-');
  writeLayouts('us,de,fr');
  [kwin, xDisplay] = await Promise.all([startKWin(), startXDisplay(session, 'ru,jp')]);
  driver = startDriver(session);
});
test.after(() => session && stopSession(session));

test('the layouts KWin lists, in its order, with its active one; KWin runs the session', { ...LIMIT, skip }, async () => {
  const expected = kwinListing();
  assert.equal(expected.names.length, 3, 'KWin lists the three layouts configured');
  assert.deepEqual(await call(driver, 'list', 'kwin'), expected);
  assert.equal(await call(driver, 'runsSession', 'kwin'), true);
  assert.equal(await call(driver, 'runsSession', 'gnome'), false);
});

test('a selection: KWin switches and the listing follows; a position past the end is refused with the reason', { ...LIMIT, skip }, async () => {
  for (const position of [2, 0, 1]) {
    assert.deepEqual(await call(driver, 'select', 'kwin', position), { selected: true });
    assert.equal(kwinActive(), position);
    assert.equal((await call(driver, 'list', 'kwin')).active, position);
  }
  assert.deepEqual(await call(driver, 'select', 'kwin', 3), { reason: 'kwin: org.kde.keyboard refused setLayout(3)' });
  assert.equal(kwinActive(), 1);
});

test('a switch KWin makes, and a new list of layouts, are told through the subscription', { ...LIMIT, skip }, async () => {
  const watch = await call(driver, 'watch', 'kwin');
  assert.equal(typeof watch, 'number', JSON.stringify(watch));
  qdbus('setLayout', '2');
  const switched = await listedAfterNews(driver, watch, 'kwin', 'the switch to layout 2', kwinListing);
  assert.equal(switched.active, 2);

  reconfigure('fr,us,de,gb');
  const renewed = await listedAfterNews(driver, watch, 'kwin', 'the new list', kwinListing);
  assert.equal(renewed.names.length, 4);
  await call(driver, 'unwatch', watch);
});

test("the module in KWin's session: provider, listing, selection and watch are KWin's, and the watch's stop lets the process end", { ...LIMIT, skip }, async () => {
  qdbus('setLayout', '0');
  const client = startClient(session, {
    WAYLAND_DISPLAY: 'wayland-wv',
    XDG_SESSION_TYPE: 'wayland',
    XDG_CURRENT_DESKTOP: 'KDE',
    DISPLAY: xDisplay.display,
  });
  assert.deepEqual(await call(client, 'keyboardLanguageProvider'), { provider: 'kwin', canSelect: true, reason: '' });
  assert.deepEqual(await call(client, 'listKeyboardLanguages'), asListed(kwinListing()));
  assert.equal(await call(client, 'setKeyboardLanguage', '1'), undefined);
  assert.equal(kwinActive(), 1);

  const watch = await call(client, 'watchKeyboardLanguages');
  assert.deepEqual(await nextNews(client, watch, 'the first list'), asListed(kwinListing()));
  qdbus('setLayout', '2');
  const switched = await toldAfterNews(client, watch, 'the switch KWin made', kwinListing);
  assert.equal(switched[2].active, true);
  await call(client, 'stopWatch', watch);
  assert.deepEqual(await endedByItself(client), { code: 0, signal: null });
  assert.equal(client.stderr, '');
});

test('KWin with one layout: the session is KWin\'s, by its name on the bus or XDG_CURRENT_DESKTOP, with nothing listed and the reason; a second layout is told', { ...LIMIT, skip }, async () => {
  const oneLayout =
    'kwin: KWin runs with one keyboard layout, and offers its layouts on the session bus (org.kde.keyboard) only while more than one is configured: its layout is not listed, and there is none to switch to';
  reconfigure('de');
  await waitForOwner(session, kwin, 'org.kde.keyboard', { owned: false });
  assert.deepEqual(await call(driver, 'list', 'kwin'), { names: [], active: null, cannotSelect: oneLayout });
  assert.equal(await call(driver, 'runsSession', 'kwin'), true, 'by org.kde.KWin: the driver has no XDG_CURRENT_DESKTOP');
  assert.equal(await call(driver, 'runsSession', 'gnome'), false);

  const sessionEnv = { WAYLAND_DISPLAY: 'wayland-wv', XDG_SESSION_TYPE: 'wayland', DISPLAY: xDisplay.display };
  const named = startClient(session, { ...sessionEnv, XDG_CURRENT_DESKTOP: 'KDE' });
  const unnamed = startClient(session, sessionEnv);
  for (const client of [named, unnamed]) {
    assert.deepEqual(await call(client, 'keyboardLanguageProvider'), { provider: 'kwin', canSelect: false, reason: oneLayout });
    assert.deepEqual(await call(client, 'listKeyboardLanguages'), []);
    assert.equal(await call(client, 'setKeyboardLanguage', '0'), undefined);
  }
  await endedByItself(unnamed);

  // The table subscribes to KWin itself, and is told when KWin takes
  // org.kde.keyboard.
  const tableWatch = await call(driver, 'watch', 'kwin');
  assert.equal(typeof tableWatch, 'number', JSON.stringify(tableWatch));
  const watch = await call(named, 'watchKeyboardLanguages');
  assert.deepEqual(await nextNews(named, watch, 'the first list'), []);
  reconfigure('us,de,fr');
  await listedAfterNews(driver, tableWatch, 'kwin', 'the second layout configured', kwinListing);
  await call(driver, 'unwatch', tableWatch);
  const told = await toldAfterNews(named, watch, 'the second layout configured', kwinListing);
  assert.equal(told.length, 3);
  assert.deepEqual(await call(named, 'keyboardLanguageProvider'), { provider: 'kwin', canSelect: true, reason: '' });
  await call(named, 'stopWatch', watch);
  assert.deepEqual(await endedByItself(named), { code: 0, signal: null });
  assert.equal(named.stderr + unnamed.stderr, '');
});

test('KWin stopped, then the bus stopped: every call ends with the reason, and all works again once they run', { ...LIMIT, skip }, async () => {
  const { active } = kwinListing();
  await whileStopped(kwin.pid, async () => {
    assert.deepEqual(await call(driver, 'list', 'kwin'), { reason: 'kwin: no answer from org.kde.keyboard getLayoutsList within 500 ms' });
    // The layout KWin has: once it runs again it takes the call, which must change nothing.
    assert.deepEqual(await call(driver, 'select', 'kwin', active), { reason: 'kwin: no answer from org.kde.keyboard setLayout within 500 ms' });
    // The bus answers for KWin's name.
    assert.equal(await call(driver, 'runsSession', 'kwin'), true);
  });

  const stopped = `kwin: no answer from the session bus at ${session.bus.address} within 500 ms`;
  await whileStopped(session.bus.pid, async () => {
    assert.deepEqual(await call(driver, 'list', 'kwin'), { reason: stopped });
    assert.deepEqual(await call(driver, 'select', 'kwin', active), { reason: stopped });
    assert.deepEqual(await call(driver, 'watch', 'kwin'), { reason: stopped });
    assert.equal(await call(driver, 'runsSession', 'kwin'), false);
  });
  assert.deepEqual(await call(driver, 'list', 'kwin'), kwinListing());
});

test('KWin killed under a subscription: told gone; then its service is missing, with the reason', { ...LIMIT, skip }, async () => {
  await goneUnderWatch(driver, 'kwin', () => process.kill(kwin.pid, 'SIGKILL'), 'KWin killed');

  const listed = await call(driver, 'list', 'kwin');
  assert.match(listed.reason, /^kwin: org\.kde\.keyboard getLayoutsList answered org\.freedesktop\.DBus\.Error\.ServiceUnknown: /);
  assert.deepEqual(await call(driver, 'watch', 'kwin'), { reason: `kwin: org.kde.keyboard is not on the session bus at ${session.bus.address}` });
  assert.equal(await call(driver, 'runsSession', 'kwin'), false);
});

test('the session bus ended under a subscription: told gone', { ...LIMIT, skip }, async () => {
  await stop(kwin);
  kwin = await startKWin();
  await goneUnderWatch(driver, 'kwin', () => stop(session.bus), 'the bus ended');
});

test('the table wrote nothing to the standard streams in all of the above', { ...LIMIT, skip }, () => {
  assert.equal(driver.stderr, '');
});
