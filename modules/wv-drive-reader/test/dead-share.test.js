'use strict';

// A network share whose server has gone: statfs on it never returns. The
// stand-in is a FUSE file system of ours that answers everything but statfs,
// mounted under the type and source an sshfs mount has. The pass must report
// it as an error record within the bound and go on; the process must stay
// able to exit.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { drive } = require('./fixtures/scripted');

const addon = require('..');

const SOURCE = path.join(__dirname, '..', '..', '..', 'tools', 'dead-share', 'dead-share.c');
const BOUND_MESSAGE = 'The file system did not answer within 5000 ms';

function cannotRun() {
  if (process.platform !== 'linux') return 'FUSE mounts are a Linux facility here';
  if (process.getuid() !== 0) return 'needs root to mount a FUSE file system';
  if (!fs.existsSync('/dev/fuse')) return 'this machine has no /dev/fuse';
  if (!fs.existsSync(SOURCE)) return 'tools/dead-share is not in this tree';
  if (spawnSync('pkg-config', ['--exists', 'fuse3']).status !== 0) return 'needs libfuse3-dev and pkg-config';
  return false;
}

function buildDeadShare(folder) {
  const flags = spawnSync('pkg-config', ['--cflags', '--libs', 'fuse3'], { encoding: 'utf8' }).stdout.trim().split(/\s+/);
  const binary = path.join(folder, 'dead-share');
  const result = spawnSync('gcc', ['-O2', '-o', binary, SOURCE, ...flags], { encoding: 'utf8' });
  assert.equal(result.status, 0, result.stderr);
  return binary;
}

function mounted(at) {
  return fs.readFileSync('/proc/self/mountinfo', 'utf8').split('\n').some((line) => line.split(' ')[4] === at);
}

async function mountDeadShare(t) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-dead-share-'));
  const at = path.join(folder, 'share');
  fs.mkdirSync(at);
  const daemon = spawn(buildDeadShare(folder), ['-f', '-o', 'subtype=sshfs,fsname=host:/share', at], { stdio: 'ignore' });
  // The daemon's statfs threads never return: only SIGKILL ends it, and
  // killing it fails every request still waiting on the mount.
  t.after(() => {
    daemon.kill('SIGKILL');
    spawnSync('umount', ['-l', at]);
    fs.rmSync(folder, { recursive: true, force: true });
  });
  for (let tries = 0; !mounted(at); tries += 1) {
    assert.ok(tries < 200 && daemon.exitCode === null, 'the dead share did not mount');
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  return at;
}

test('a share whose statfs never answers becomes an error record, and the pass goes on', { skip: cannotRun(), timeout: 60000 }, async (t) => {
  const at = await mountDeadShare(t);
  const drives = await new Promise((resolve) => addon.readDrives(resolve));
  const share = drives.filter((drive) => drive.path === at);
  assert.deepEqual(share, [drive({ path: at, hasError: true, error: BOUND_MESSAGE })]);
  // The query still stuck from the first pass answers the next one at once.
  const again = await new Promise((resolve) => addon.readDrives(resolve));
  assert.deepEqual(again.filter((drive) => drive.path === at).map((drive) => drive.error), [BOUND_MESSAGE]);
});
