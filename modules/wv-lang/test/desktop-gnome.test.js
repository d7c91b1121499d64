'use strict';

// The GNOME table (src/linux/gnome_desktop.cc) against a real GNOME Shell
// (gnome-shell --headless) on a session bus of its own, started once for the
// file: its list against the shell's settings (gsettings) named by the
// shell's own libraries (GnomeDesktop's XkbInfo, IBus's registry, through
// gjs), a switch the shell makes (Super+Space from a virtual keyboard of
// Mutter's RemoteDesktop) and new sources told through the subscription, no
// switch of its own, the bus stopped, and the shell killed under a
// subscription. And the module itself in the shell's session: the session's
// provider picks GNOME, and its calls and its watch reach the shell, never
// the X display the session names.
const { test } = require('wv-native-frame/testing');
const assert = require('node:assert/strict');
const {
  addService,
  runAs,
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
const gnome = require('./fixtures/gnome');

const { SCHEMA, PORTAL_SERVICE } = gnome;
const LIMIT = { timeout: 60000 };
const skip = gnome.gnomeMissing();
// us, de, a variant, an IBus engine (IBus's own table engine), and a layout
// xkeyboard-config does not know, which the shell leaves out.
const SOURCES = [['xkb', 'us'], ['xkb', 'de'], ['xkb', 'us+dvorak'], ['ibus', 'xkb:us:chr:chr'], ['xkb', 'zz']];

let session;
let shell;
let driver;
let xDisplay;

const setSources = (key, pairs) => gnome.setSources(session, key, pairs);
const sourcesOf = (key) => gnome.sourcesOf(session, key);
const pressSuperSpace = () => gnome.pressSuperSpace(session);

// The names the shell gives, from the libraries it takes them from; null
// where they know none.
function shellNames(pairs) {
  const script = `
    imports.gi.versions.GnomeDesktop = '3.0';
    const { GnomeDesktop, IBus } = imports.gi;
    const layouts = new GnomeDesktop.XkbInfo();
    const registry = new IBus.Registry();
    registry.load();
    const engines = new Map();
    for (const component of registry.get_components())
      for (const engine of component.get_engines()) engines.set(engine.get_name(), engine.get_longname());
    const name = ([type, id]) => {
      if (type === 'xkb') {
        const [known, displayName] = layouts.get_layout_info(id);
        return known ? displayName : null;
      }
      return engines.get(id) ?? null;
    };
    print(JSON.stringify(${JSON.stringify(pairs)}.map(name)));`;
  return JSON.parse(runAs(session, 'gjs', ['-c', script]));
}

// The shell's listing of its settings: the sources it can name, the first
// of mru-sources among them active.
function shellListing() {
  const sources = sourcesOf('sources');
  const names = shellNames(sources);
  const listed = sources.filter((_, index) => names[index] !== null);
  const recent = sourcesOf('mru-sources').find(([type, id]) => listed.some((source) => source[0] === type && source[1] === id));
  const active = recent ? listed.findIndex((source) => source[0] === recent[0] && source[1] === recent[1]) : 0;
  return { names: names.filter((name) => name !== null), active };
}

test.before(async () => {
  if (skip) return;
  // Without the Settings portal at first: a desktop where it is missing,
  // then one where the bus starts it on the first call that asks for it.
  session = await gnome.startGnomeSession('wv-lang-gnome-', { leftOutServices: [PORTAL_SERVICE] });
  [shell, xDisplay] = await Promise.all([gnome.startShell(session), startXDisplay(session, 'ru,jp')]);
  setSources('sources', SOURCES);
  driver = startDriver(session);
});
test.after(() => session && stopSession(session));

test('the Settings portal missing: the listing says so; the shell runs the session, and offers no switch', { ...LIMIT, skip }, async () => {
  const { reason } = await call(driver, 'list', 'gnome');
  assert.match(reason, /^gnome: org\.freedesktop\.portal\.Desktop Read answered org\.freedesktop\.DBus\.Error\.ServiceUnknown: /);
  assert.ok(reason.endsWith(`(reading ${SCHEMA} sources through the Settings portal of xdg-desktop-portal)`), reason);
  // Found by the shell's name on the bus: the driver has no XDG_CURRENT_DESKTOP.
  assert.equal(await call(driver, 'runsSession', 'gnome'), true);
  assert.equal(await call(driver, 'runsSession', 'kwin'), false);
  assert.equal(await call(driver, 'select', 'gnome', 1), null);
});

test('the portal started by a listing: the watch tells once it is up, with the sources the shell offers, named as the shell names them', { ...LIMIT, skip }, async () => {
  const watch = await call(driver, 'watch', 'gnome');
  assert.equal(typeof watch, 'number', JSON.stringify(watch));
  addService(session, PORTAL_SERVICE);
  // This call starts the portal; it may end before the portal is up.
  await call(driver, 'list', 'gnome');
  const listed = await listedAfterNews(driver, watch, 'gnome', 'the portal up', shellListing);
  assert.equal(listed.names.length, SOURCES.length - 1, 'the shell leaves out the layout it cannot name');
  assert.equal(listed.active, 0);
  await call(driver, 'unwatch', watch);
});

test("the module in the shell's session: provider, listing and watch are the shell's, a selection changes nothing, and the watch's stop lets the process end", { ...LIMIT, skip }, async () => {
  const socket = gnome.waylandDisplay(session);
  assert.ok(socket, "the shell's Wayland socket");
  const client = startClient(session, {
    WAYLAND_DISPLAY: socket,
    XDG_SESSION_TYPE: 'wayland',
    XDG_CURRENT_DESKTOP: 'GNOME',
    DISPLAY: xDisplay.display,
  });
  assert.deepEqual(await call(client, 'keyboardLanguageProvider'), {
    provider: 'gnome',
    canSelect: false,
    reason: 'gnome: the desktop offers no way to switch its sources',
  });
  const listed = await call(client, 'listKeyboardLanguages');
  assert.deepEqual(listed, asListed(shellListing()));

  const settings = () => [sourcesOf('sources'), sourcesOf('mru-sources')];
  const before = settings();
  assert.equal(await call(client, 'setKeyboardLanguage', '1'), undefined);
  assert.deepEqual(settings(), before);
  assert.deepEqual(await call(client, 'listKeyboardLanguages'), listed);

  const watch = await call(client, 'watchKeyboardLanguages');
  assert.deepEqual(await nextNews(client, watch, 'the first list'), listed);
  pressSuperSpace();
  const switched = await toldAfterNews(client, watch, 'the switch the shell made', shellListing);
  const active = (list) => list.findIndex((source) => source.active);
  assert.notEqual(active(switched), active(listed), 'the shell switched');
  await call(client, 'stopWatch', watch);
  assert.deepEqual(await endedByItself(client), { code: 0, signal: null });
  assert.equal(client.stderr, '');
});

test('a switch the shell makes, and new sources, are told through the subscription', { ...LIMIT, skip }, async () => {
  const watch = await call(driver, 'watch', 'gnome');
  assert.equal(typeof watch, 'number', JSON.stringify(watch));
  const before = await call(driver, 'list', 'gnome');

  pressSuperSpace();
  const switched = await listedAfterNews(driver, watch, 'gnome', 'the switch the shell made', shellListing);
  assert.notEqual(switched.active, before.active, 'the shell switched');
  // The shell wrote down every source it offers, the one now in use first.
  const offered = shellNames(sourcesOf('mru-sources'));
  assert.deepEqual([...offered].sort(), [...switched.names].sort());
  assert.equal(offered[0], switched.names[switched.active]);

  setSources('sources', [['xkb', 'fr'], ['xkb', 'de']]);
  const renewed = await listedAfterNews(driver, watch, 'gnome', 'the new sources', shellListing);
  assert.deepEqual(renewed.names, shellNames([['xkb', 'fr'], ['xkb', 'de']]));
  await call(driver, 'unwatch', watch);
});

test('the bus stopped: every call ends with the reason, and all works again once it runs', { ...LIMIT, skip }, async () => {
  const stopped = `gnome: no answer from the session bus at ${session.bus.address} within 500 ms`;
  await whileStopped(session.bus.pid, async () => {
    assert.deepEqual(await call(driver, 'list', 'gnome'), { reason: stopped });
    assert.deepEqual(await call(driver, 'watch', 'gnome'), { reason: stopped });
  });
  assert.deepEqual(await call(driver, 'list', 'gnome'), shellListing());
});

test('the shell killed under a subscription: told gone, and then missing, with the reason', { ...LIMIT, skip }, async () => {
  await goneUnderWatch(driver, 'gnome', () => process.kill(shell.pid, 'SIGKILL'), 'the shell killed');

  assert.equal(await call(driver, 'runsSession', 'gnome'), false);
  assert.deepEqual(await call(driver, 'watch', 'gnome'), { reason: `gnome: org.gnome.Shell is not on the session bus at ${session.bus.address}` });
});

test('the table wrote nothing to the standard streams in all of the above', { ...LIMIT, skip }, () => {
  assert.equal(driver.stderr, '');
});
