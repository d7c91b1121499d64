'use strict';

// Helpers for the modules' tests, checks and benchmarks.

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { debianOf, libraryFile, missing, onPath } = require('../../tools/system-packages.js');

// Variables a child process must keep for the run to mean the same thing:
// the sanitizer runtime preloaded into node, and its options.
const INHERITED = ['LD_PRELOAD', 'ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS', 'PATH'];

// The environment for a child process that should see exactly `env`, plus
// what keeps a sanitizer run intact.
function childEnv(env) {
  const inherited = {};
  for (const name of INHERITED) {
    if (process.env[name] !== undefined) inherited[name] = process.env[name];
  }
  return { ...inherited, ...env };
}

// The environment for a system program a test starts beside the code under
// test (an X server, a sound server, a reference synthesizer): `env`, without
// the sanitizer runtimes preloaded into node, which are for our addons, and
// under which some programs hang.
function toolEnv(env = process.env) {
  const { LD_PRELOAD, ...rest } = env;
  return rest;
}

// Why X tests cannot run here, or false when they can.
const xvfbMissing = () => missing('Xvfb', 'setxkbmap', 'setpriv');

// Why a test of libraries our modules open at run time cannot run here, or
// false when the loader finds each.
function librariesMissing(...sonames) {
  return process.platform === 'linux' ? missing(...sonames) : 'Linux only';
}

// The speech module's espeak-ng engine, and the keyboard module's X client.
const espeakMissing = () => librariesMissing('libespeak-ng.so.1');
const xcbMissing = () => librariesMissing('libxcb.so.1', 'libxcb-xkb.so.1');

// Why a library cannot be hidden from a child here (by mounting /dev/null
// over its file in a mount namespace of the child's own), or false.
function libraryHidingMissing() {
  if (process.platform !== 'linux' || process.getuid() !== 0 || !onPath('unshare')) {
    return `needs root and unshare (Debian: ${debianOf('unshare')}) to hide a library`;
  }
  return spawnSync('unshare', ['-m', 'true']).status === 0 ? false : 'unshare -m is not permitted here';
}

// Why a folder is out of reach of users other than its owner, or false: each
// folder on its way from / must let others through.
function closedToOthers(file) {
  for (let at = path.resolve(file); ; at = path.dirname(at)) {
    const { mode } = fs.statSync(at);
    if (at !== path.resolve(file) && (mode & 0o001) === 0) return `${at} is closed to other users (mode ${(mode & 0o777).toString(8)})`;
    if (at === path.dirname(at)) return false;
  }
}

// Why a root test cannot run a child of ours as another user here, or false
// when it can: that user must reach node and the folder the modules are
// copied to (readableCopy).
function otherUserMissing() {
  if (process.getuid?.() !== 0) return 'needs root to run a child as another user';
  const node = fs.realpathSync(process.execPath);
  if ((fs.statSync(node).mode & 0o001) === 0) return `${node} may not be run by other users`;
  const closed = closedToOthers(node) || closedToOthers(os.tmpdir());
  return closed ? `${closed}: a child run as another user could not reach node or the modules' copy` : false;
}

// Spawn options for a child run as another user (setpriv, or uid and gid):
// it starts in a folder it can read, since Node looks for the package.json
// nearest to a script given with -e from the working folder up, and from
// Node 24 on an unreadable one there fails the child.
function otherUserOptions(options = {}) {
  return { cwd: os.tmpdir(), ...options };
}

// The configuration of a private session bus (dbus-daemon --config-file):
// any client may own any name and reach any other, as on a desktop's own
// session bus. `listen` is a D-Bus server address ("unix:dir=/some/folder");
// `services`, where given, the folder of the .service files it may start;
// `keepUmask` keeps the daemon's umask for its socket, so that another user
// reaches it.
function sessionBusConfig({ listen, services = null, keepUmask = false }) {
  return [
    '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"',
    ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">',
    '<busconfig>',
    '  <type>session</type>',
    ...(keepUmask ? ['  <keep_umask/>'] : []),
    `  <listen>${listen}</listen>`,
    '  <auth>EXTERNAL</auth>',
    ...(services ? [`  <servicedir>${services}</servicedir>`] : []),
    '  <policy context="default">',
    '    <allow send_destination="*" eavesdrop="true"/>',
    '    <allow eavesdrop="true"/>',
    '    <allow own="*"/>',
    '  </policy>',
    '</busconfig>',
    '',
  ].join('\n');
}

// A module's run-time files: the .js and .json files it loads (not its tests,
// sources or builds), and the files built into build/<config>, the addons and
// the programs they start, without the object files and the build's notes.
function runtimeFiles(dir) {
  const skipped = new Set(['test', 'src', 'include', 'build', 'node_modules']);
  const found = [];
  const walk = (folder) => {
    for (const entry of fs.readdirSync(path.join(dir, folder), { withFileTypes: true })) {
      const name = path.join(folder, entry.name);
      if (entry.isDirectory() && !skipped.has(entry.name)) walk(name);
      else if (entry.isFile() && /\.(js|json)$/.test(entry.name)) found.push(name);
    }
  };
  walk('');
  for (const config of ['Release', 'Debug']) {
    const folder = path.join('build', config);
    if (!fs.existsSync(path.join(dir, folder))) continue;
    for (const entry of fs.readdirSync(path.join(dir, folder), { withFileTypes: true })) {
      if (entry.isFile()) found.push(path.join(folder, entry.name));
    }
  }
  return found;
}

// Folders open to anyone, whatever the umask.
function openFolder(dir) {
  if (fs.existsSync(dir)) return;
  openFolder(path.dirname(dir));
  fs.mkdirSync(dir);
  fs.chmodSync(dir, 0o755);
}

// Copied files are made readable by anyone, and runnable by anyone where
// they were runnable.
function copyFile(from, to) {
  openFolder(path.dirname(to));
  fs.copyFileSync(from, to);
  fs.chmodSync(to, fs.statSync(from).mode & 0o111 ? 0o755 : 0o644);
}

let copies = null;

// A child that a root test runs as another user cannot read the checkout when
// it lies in a private folder (a clone under mktemp -d or /root, mode 0700, as
// containers and CI runners have), so it loads a copy of the module instead:
// its run-time files, the very builds this process tests (copied, not built
// again), and its frame, under a folder of os.tmpdir() that anyone may read.
// `also` names further files of the module the child runs, such as a test
// fixture, by their paths inside it. One copy of each module is made per
// process, and all are removed when the process ends. Returns the copy's
// folder, which loads as the module does; otherUserMissing() says where that
// user could not reach it.
function readableCopy(moduleDir, { also = [] } = {}) {
  if (!copies) {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-readable-'));
    fs.chmodSync(root, 0o755);
    process.once('exit', () => fs.rmSync(root, { recursive: true, force: true }));
    copies = { root, modules: new Map() };
  }
  const source = fs.realpathSync(moduleDir);
  let copy = copies.modules.get(source);
  if (!copy) {
    copy = path.join(copies.root, path.basename(source));
    for (const file of runtimeFiles(source)) copyFile(path.join(source, file), path.join(copy, file));
    // The frame beside the module, as in the repository, where the module's
    // frame link points; a packed module's own frame folder is copied above.
    const frame = path.join(source, 'frame');
    if (fs.lstatSync(frame, { throwIfNoEntry: false })?.isSymbolicLink()) {
      const frameSource = fs.realpathSync(frame);
      const frameCopy = path.join(copies.root, path.basename(frameSource));
      if (!fs.existsSync(frameCopy)) {
        for (const file of runtimeFiles(frameSource)) copyFile(path.join(frameSource, file), path.join(frameCopy, file));
      }
      fs.symlinkSync(path.relative(copy, frameCopy), path.join(copy, 'frame'));
    }
    copies.modules.set(source, copy);
  }
  for (const file of also) {
    if (!fs.existsSync(path.join(copy, file))) copyFile(path.join(source, file), path.join(copy, file));
  }
  return copy;
}

const servers = new Set();

// Xvfb picks a free display itself (-displayfd) and writes its number once it
// accepts connections; with a display given, it is ready once a client gets
// through. -noreset: without it the server resets when its last client
// leaves, and setxkbmap's layouts are lost. setpriv --pdeathsig: it ends
// with the test process also when that dies before it could stop it. With
// `auth` (an authority file, as authorityFile writes one) the server lets in
// only clients that send one of its cookies.
function startXvfb(display = null, { auth = null } = {}) {
  const args = ['-noreset', '-nolisten', 'tcp', '-screen', '0', '320x240x24', ...(auth ? ['-auth', auth] : [])];
  const child = spawn('setpriv', ['--pdeathsig', 'SIGKILL', 'Xvfb', ...(display ? [display, ...args] : ['-displayfd', '3', ...args])], {
    env: toolEnv(),
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  servers.add(child);
  child.on('exit', () => servers.delete(child));
  let log = '';
  child.stdio[2].on('data', (chunk) => (log += chunk));
  return new Promise((resolve, reject) => {
    const fail = () => reject(new Error(`Xvfb did not start:\n${log}`));
    child.once('exit', fail);
    const ready = (name) => {
      child.off('exit', fail);
      resolve({ child, display: name, pid: child.pid });
    };
    if (display) {
      const poll = setInterval(() => {
        if (spawnSync('setxkbmap', ['-display', display, '-print']).status === 0) {
          clearInterval(poll);
          ready(display);
        }
      }, 50);
      child.once('exit', () => clearInterval(poll));
      return;
    }
    let number = '';
    child.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) ready(`:${number.trim()}`);
    });
  });
}

// A display far above those Xvfb -displayfd picks (the lowest free), for a
// test whose server is down for a while: the servers of tests running
// meanwhile do not take its number. Spread by process, so that two such
// tests at once rarely meet on one.
function unusedHighDisplay() {
  for (let step = 0; step < 1000; ++step) {
    const number = 500 + ((process.pid + step) % 1000);
    if (!fs.existsSync(`/tmp/.X11-unix/X${number}`) && !fs.existsSync(`/tmp/.X${number}-lock`)) return `:${number}`;
  }
  throw new Error('no display number from 500 to 1499 is free');
}

// An X authority file (XAUTHORITY) with one MIT-MAGIC-COOKIE-1 entry for
// this host's local displays of that number; the cookie's 16 bytes, hex.
function authorityFile(file, display, cookieHex) {
  const field = (bytes) => {
    const length = Buffer.alloc(2);
    length.writeUInt16BE(bytes.length);
    return [length, bytes];
  };
  const family = Buffer.alloc(2);
  family.writeUInt16BE(256);
  const number = String(display).replace(/^:/, '').replace(/\..*$/, '');
  const entry = [family, ...field(Buffer.from(os.hostname())), ...field(Buffer.from(number)),
    ...field(Buffer.from('MIT-MAGIC-COOKIE-1')), ...field(Buffer.from(cookieHex, 'hex'))];
  fs.writeFileSync(file, Buffer.concat(entry), { mode: 0o600 });
  return file;
}

// Stops a server by its process id, also one that a test stopped (SIGSTOP).
function stopXvfb(server) {
  if (server.child.exitCode !== null || server.child.signalCode !== null) return Promise.resolve();
  const exited = new Promise((resolve) => server.child.once('exit', resolve));
  process.kill(server.pid, 'SIGCONT');
  process.kill(server.pid, 'SIGTERM');
  return exited;
}

function stopAllXvfb() {
  return Promise.all([...servers].map((child) => stopXvfb({ child, pid: child.pid })));
}

// Returns the error text of setxkbmap, or null when the layouts were set.
function setLayouts(display, layouts) {
  const result = spawnSync('setxkbmap', ['-display', display, '-layout', layouts], { encoding: 'utf8' });
  return result.status === 0 ? null : `setxkbmap -layout ${layouts}: ${result.stderr}`;
}

// setLayouts in a test: a failure fails it with setxkbmap's words.
function useLayouts(display, layouts) {
  const assert = require('node:assert/strict');
  assert.equal(setLayouts(display, layouts), null);
}

// The command and arguments that run `command` so that it ends with this
// process, also when this one dies first (by a signal, or stopped by the
// test runner): setpriv --pdeathsig, which execs it, so that the child's PID
// is the command's own.
function endingWithThisProcess(command, args, signal = 'SIGKILL') {
  return ['setpriv', ['--pdeathsig', signal, command, ...args]];
}

// Runs a node script in a child process with exactly `env` (childEnv) and
// returns what it printed, once it has ended by itself with exit code 0. The
// timeout is only a guard against a hang, which would otherwise stall the run.
function runNodeScript(script, args, { env = {}, timeoutMs }) {
  const assert = require('node:assert/strict');
  const result = spawnSync(...endingWithThisProcess(process.execPath, [script, ...args]), { encoding: 'utf8', env: childEnv(env), timeout: timeoutMs });
  assert.equal(result.error, undefined, `the child did not end: ${result.error}`);
  assert.equal(result.signal, null, result.stderr);
  assert.equal(result.status, 0, result.stderr);
  return result;
}

// What a child process (spawned with piped stdout and stderr) printed, once
// it has ended by itself: one still running after guardMs is killed, and
// fails the assertion with what it wrote to stderr.
async function endedChild(child, guardMs) {
  const assert = require('node:assert/strict');
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (chunk) => (stdout += chunk));
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const guard = setTimeout(() => child.kill('SIGKILL'), guardMs);
  const [status, signal] = await new Promise((resolve) => child.once('close', (...end) => resolve(end)));
  clearTimeout(guard);
  assert.equal(signal, null, `the child did not end by itself:\n${stderr}`);
  return { status, stdout, stderr };
}

// How long a test may run when it names no timeout of its own: a hang fails
// as that test, and its t.after hooks still end what it started. A test that
// needs longer names its own. The sanitizers' runtimes slow everything down.
const TEST_TIMEOUT_MS = (/lib[at]san/.test(process.env.LD_PRELOAD || '') ? 3 : 1) * 60000;

// node:test's test(), with TEST_TIMEOUT_MS for a test that names no timeout,
// and its hooks (test.before, test.after, ...) as they are.
function test(...args) {
  const nodeTest = require('node:test');
  const at = args.findIndex((arg) => typeof arg === 'object' && arg !== null);
  if (at === -1) args.splice(typeof args[0] === 'string' ? 1 : 0, 0, { timeout: TEST_TIMEOUT_MS });
  else if (args[at].timeout === undefined) args[at] = { ...args[at], timeout: TEST_TIMEOUT_MS };
  return nodeTest(...args);
}
for (const hook of ['before', 'after', 'beforeEach', 'afterEach']) {
  test[hook] = (...args) => require('node:test')[hook](...args);
}

// Resolves once condition() holds, checked on every loop turn (or every
// intervalMs); rejects when it has not held within timeoutMs, with `what` was
// waited for and what seen() says was there instead.
function waitUntil(condition, { timeoutMs = 10000, intervalMs = 0, what = 'the condition', seen = () => '' } = {}) {
  const deadline = Date.now() + timeoutMs;
  return new Promise((resolve, reject) => {
    const check = () => {
      try {
        if (condition()) return resolve();
        if (Date.now() > deadline) return reject(new Error(`waited ${timeoutMs} ms for ${what}; seen: ${seen()}`));
      } catch (error) {
        return reject(error);
      }
      if (intervalMs > 0) setTimeout(check, intervalMs);
      else setImmediate(check);
    };
    check();
  });
}

module.exports = {
  test,
  waitUntil,
  TEST_TIMEOUT_MS,
  childEnv,
  endingWithThisProcess,
  toolEnv,
  onPath,
  libraryFile,
  librariesMissing,
  missing,
  debianOf,
  espeakMissing,
  xcbMissing,
  libraryHidingMissing,
  otherUserMissing,
  otherUserOptions,
  sessionBusConfig,
  readableCopy,
  runNodeScript,
  endedChild,
  xvfbMissing,
  startXvfb,
  unusedHighDisplay,
  authorityFile,
  stopXvfb,
  stopAllXvfb,
  setLayouts,
  useLayouts,
};
