'use strict';

// The production build on this machine, against small real file systems on
// loop devices: what readDrives reports must match findmnt and df.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { drive } = require('./fixtures/scripted');

const addon = require('..');

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8' });
  if (result.status !== 0) {
    throw new Error(`${command} ${args.join(' ')}: ${result.error || result.stderr.trim()}`);
  }
  return result.stdout.trim();
}

function has(command) {
  return spawnSync('sh', ['-c', `command -v ${command}`]).status === 0;
}

function missing() {
  if (process.platform !== 'linux') return 'loop devices are a Linux facility';
  if (process.getuid() !== 0) return 'needs root to attach loop devices and mount them';
  for (const [command, source] of [
    ['losetup', 'util-linux'],
    ['mount', 'mount'],
    ['findmnt', 'util-linux'],
    ['mkfs.ext4', 'e2fsprogs'],
  ]) {
    if (!has(command)) return `${command} is not installed (${source})`;
  }
  if (!fs.existsSync('/dev/loop-control')) return 'this machine has no loop devices';
  return false;
}

function readDrives() {
  return new Promise((resolve) => addon.readDrives(resolve));
}

// Mounts and loop devices made by one test, undone in reverse order.
function scratchSystem(t) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-drive-volumes-'));
  const undo = [() => fs.rmSync(folder, { recursive: true, force: true })];
  t.after(() => {
    for (const step of undo.reverse()) {
      try {
        step();
      } catch (error) {
        t.diagnostic(`cleanup: ${error.message}`);
      }
    }
  });
  const mount = (args, at) => {
    fs.mkdirSync(at, { recursive: true });
    run('mount', [...args, at]);
    undo.push(() => run('umount', [at]));
    return at;
  };
  return {
    folder,
    mount,
    // A fresh ext4 image with the label, on its own loop device.
    ext4(name, label) {
      const image = path.join(folder, `${name}.img`);
      run('truncate', ['-s', '16M', image]);
      run('mkfs.ext4', ['-q', '-F', '-L', label, image]);
      const device = run('losetup', ['--find', '--show', image]);
      undo.push(() => run('losetup', ['-d', device]));
      return device;
    },
  };
}

function dfAvailable(at) {
  return Number(run('df', ['-B1', '--output=avail', at]).split('\n')[1].trim());
}

// Two readable volumes (one read-only, one behind a path with a space), one
// that is full, a bind mount of a folder and a tmpfs.
function makeVolumes(t) {
  const { folder, mount, ext4 } = scratchSystem(t);
  const devices = {
    stick: ext4('stick', 'EXAM DATA'),
    locked: ext4('locked', 'LOCKED'),
    full: ext4('full', 'FULL'),
  };
  const mounts = {
    stick: mount([devices.stick], path.join(folder, 'exam stick')),
    locked: mount(['-o', 'ro', devices.locked], path.join(folder, 'locked')),
    full: mount([devices.full], path.join(folder, 'full')),
  };
  fs.mkdirSync(path.join(mounts.stick, 'answers'));
  mounts.bind = mount(['--bind', path.join(mounts.stick, 'answers')], path.join(folder, 'bind'));
  mounts.tmpfs = mount(['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs'], path.join(folder, 'tmpfs'));
  // Root may write into the reserved blocks too: afterwards nothing is left
  // for anyone.
  spawnSync('dd', ['if=/dev/zero', `of=${path.join(mounts.full, 'fill')}`, 'bs=1M', 'status=none']);
  run('sync', []);
  return { folder, devices, mounts };
}

const refused = /permission denied|not permitted|failed to set up loop|cannot find an unused/i;

test('loop-device volumes as findmnt and df see them', { skip: missing() }, async (t) => {
  let made;
  try {
    made = makeVolumes(t);
  } catch (error) {
    if (!refused.test(error.message)) throw error;
    t.skip(`this machine does not let the test mount loop devices: ${error.message}`);
    return;
  }
  const { folder, devices, mounts } = made;
  assert.equal(dfAvailable(mounts.full), 0);

  const ours = (await readDrives()).filter((record) => record.path.startsWith(folder));
  assert.deepEqual(ours, [
    drive({
      path: mounts.stick,
      device: devices.stick,
      description: 'EXAM DATA',
      size: dfAvailable(mounts.stick),
    }),
    drive({
      path: mounts.locked,
      device: devices.locked,
      description: 'LOCKED',
      size: dfAvailable(mounts.locked),
      readonly: true,
    }),
  ]);

  // findmnt names the same source for each reported mount point.
  for (const record of ours) {
    const source = run('findmnt', ['-n', '-o', 'SOURCE', '--mountpoint', record.path]);
    assert.equal(source, record.device);
  }
});
