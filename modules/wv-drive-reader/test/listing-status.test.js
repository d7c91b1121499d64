'use strict';

// driveListingStatus(): each mount of the table judged by the pass's own
// rules, and what an empty listing means, over fixture trees through the
// Linux provider's test build; what macOS's provider (the scripted build
// stands for it) says; and the production build on this machine, checked
// against its own listing.
const assert = require('node:assert/strict');
const { test } = require('wv-native-frame/testing');
const fs = require('node:fs');
const path = require('node:path');
const { loadAddon } = require('wv-native-frame');
const { buildLinuxTree } = require('./fixtures/linux-tree');

const linux = process.platform === 'linux';
const skip = linux ? false : 'the Linux provider is built on Linux only';
const fixture = linux ? loadAddon(path.join(__dirname, '..'), 'wv_drive_reader_fixture') : null;
const scripted = loadAddon(path.join(__dirname, '..'), 'wv_drive_reader_scripted');

const mount = (id, device, root, mountPoint, type, source, superOptions = 'rw') =>
  `${id} 1 ${device} ${root} ${mountPoint} rw,relatime shared:1 - ${type} ${source} ${superOptions}`;

const DISKS = [
  { name: 'sda', number: '8:0', device: 'pci0000:00/ata1/host0/target0:0:0/0:0:0:0', removable: 0, partitions: [{ name: 'sda1', number: '8:1' }, { name: 'sda2', number: '8:2' }] },
  { name: 'sdb', number: '8:16', device: 'pci0000:00/usb2/2-1/host6/target6:0:0/6:0:0:0', removable: 1, partitions: [{ name: 'sdb1', number: '8:17' }] },
];
const ROOT_AND_PSEUDO = [
  mount(20, '8:1', '/', '/', 'ext4', '/dev/sda1'),
  mount(21, '0:22', '/', '/proc', 'proc', 'proc'),
  mount(22, '0:21', '/', '/sys', 'sysfs', 'sysfs'),
  mount(24, '0:25', '/', '/run', 'tmpfs', 'tmpfs'),
  mount(25, '0:45', '/', '/var/lib/docker/overlay2/x/merged', 'overlay', 'overlay'),
];
const PSEUDO = 'neither a block device backs it nor is it a network share';
const verdicts = (status) => Object.fromEntries(status.mounts.map((m) => [m.path, m.bounded ? `${m.passedOver} (bounded)` : m.passedOver]));

const tables = [
  {
    name: 'the root volume and pseudo file systems',
    extra: [],
    reason: 'only the root volume and pseudo file systems are mounted',
    verdicts: { '/': 'the root volume', '/proc': PSEUDO, '/run': PSEUDO },
  },
  {
    name: 'a folder of the root disk bound elsewhere',
    extra: [mount(30, '8:1', '/srv/exam', '/mnt/exam', 'ext4', '/dev/sda1')],
    reason: 'only the root volume, pseudo file systems and bind mounts of folders (/mnt/exam) are mounted',
    verdicts: { '/mnt/exam': 'a bind mount of the folder /srv/exam of its file system' },
  },
  {
    name: 'a USB stick whose mount point has a space, a btrfs subvolume, a share and a FUSE share',
    extra: [
      mount(31, '8:17', '/', '/media/EXAM\\040STICK', 'vfat', '/dev/sdb1'),
      mount(32, '8:2', '/@home', '/home', 'btrfs', '/dev/sda2', 'rw,subvol=/@home'),
      mount(33, '0:50', '/', '/mnt/nfs', 'nfs4', 'server:/export'),
      mount(34, '0:52', '/', '/mnt/ssh', 'fuse.sshfs', 'user@host:'),
      mount(35, '8:2', '/', '/mnt/nfs/local', 'ext4', '/dev/sda2'),
    ],
    reason: 'no free space: every volume but the root volume has none (/media/EXAM STICK, /home, /mnt/nfs, /mnt/ssh, /mnt/nfs/local)',
    verdicts: { '/media/EXAM STICK': '', '/home': '', '/mnt/nfs': ' (bounded)', '/mnt/ssh': ' (bounded)', '/mnt/nfs/local': ' (bounded)' },
  },
  {
    name: 'a stick mounted over by a later mount, and one under a folder mounted over',
    extra: [
      mount(31, '8:17', '/', '/media/stick', 'vfat', '/dev/sdb1'),
      mount(36, '8:2', '/', '/mnt/a/b', 'ext4', '/dev/sda2'),
      mount(37, '0:60', '/', '/media/stick', 'tmpfs', 'tmpfs'),
      mount(38, '0:61', '/', '/mnt/a', 'tmpfs', 'tmpfs'),
    ],
    reason: 'only the root volume, pseudo file systems and volumes hidden under later mounts (/media/stick, /mnt/a/b) are mounted',
    verdicts: { '/mnt/a/b': 'hidden under the later mount at /mnt/a' },
  },
  {
    name: 'the root volume alone',
    only: [mount(20, '8:1', '/', '/', 'ext4', '/dev/sda1')],
    reason: 'only the root volume is mounted',
    verdicts: { '/': 'the root volume' },
  },
];

test('each mount\'s verdict and what an empty listing means, by the mount table', { skip }, () => {
  for (const { name, extra, only, reason, verdicts: expected } of tables) {
    const mountinfo = only || [...ROOT_AND_PSEUDO, ...extra];
    const root = buildLinuxTree({ mountinfo, disks: DISKS, mountPoints: [] });
    try {
      fixture.scripted.useRoot(root);
      const status = fixture.driveListingStatus();
      assert.equal(status.reason, reason, name);
      assert.equal(status.mounts.length, mountinfo.length, `${name}: every mount of the table`);
      assert.deepEqual(Object.keys(status.mounts[0]), ['path', 'type', 'source', 'passedOver', 'bounded']);
      const found = verdicts(status);
      for (const [at, verdict] of Object.entries(expected)) assert.equal(found[at], verdict, `${name}: ${at}`);
    } finally {
      fs.rmSync(root, { recursive: true, force: true });
    }
  }
});

test('the status agrees with the listing of the same tree: the volumes it names are the ones a pass asks', { skip }, async () => {
  const root = buildLinuxTree({
    mountinfo: [...ROOT_AND_PSEUDO, mount(31, '8:17', '/', '/media/stick', 'vfat', '/dev/sdb1'), mount(30, '8:1', '/srv', '/mnt/srv', 'ext4', '/dev/sda1')],
    disks: DISKS,
    mountPoints: ['/media/stick', '/mnt/srv'],
  });
  try {
    fixture.scripted.useRoot(root);
    const drives = await new Promise((resolve) => fixture.readDrives(resolve));
    const status = fixture.driveListingStatus();
    const volumes = status.mounts.filter((m) => m.passedOver === '').map((m) => m.path);
    assert.deepEqual(drives.map((d) => d.path), volumes);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('no mount table: said so, no mount judged', { skip }, () => {
  const root = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'wv-drive-empty-'));
  try {
    fixture.scripted.useRoot(root);
    const status = fixture.driveListingStatus('ignored', 1);
    assert.deepEqual(status, { reason: `no mount table: ${fs.realpathSync(root)}/proc/self/mountinfo could not be read`, mounts: [] });
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('macOS: the visible volumes have nothing to judge; the reason is the rule', () => {
  scripted.scripted.load({ volumes: [] });
  const status = scripted.driveListingStatus(() => {}, 'ignored');
  assert.deepEqual(status, { reason: 'no visible local mounted volume but the root volume has free space', mounts: [] });
  assert.deepEqual(scripted.scripted.calls(), ['describe listing']);
});

test('production on this machine: every mount of its table, the volumes named, and no file system asked', { skip }, async () => {
  const reader = require('..');
  // Other tests of the run mount and unmount volumes of their own: the
  // answers are judged on a round the mount table stayed the same through.
  const readTable = () => fs.readFileSync('/proc/self/mountinfo', 'utf8');
  let round;
  for (let attempt = 0; attempt < 20; ++attempt) {
    const before = readTable();
    const status = reader.driveListingStatus();
    const drives = await new Promise((resolve) => reader.readDrives(resolve));
    if (readTable() === before) {
      round = { table: before.trim().split('\n'), status, drives };
      break;
    }
  }
  assert.ok(round, 'the mount table changed during each of 20 rounds');
  const { table, status, drives } = round;
  assert.equal(status.mounts.length, table.length);
  assert.equal(status.mounts.filter((m) => m.passedOver === 'the root volume').length, 1);
  // Every listed volume is one the status names as asked.
  const asked = new Set(status.mounts.filter((m) => m.passedOver === '').map((m) => m.path));
  for (const drive of drives) assert.ok(asked.has(drive.path), `${drive.path} listed but not named`);
  if (asked.size === 0) assert.match(status.reason, /^only /);
  else assert.match(status.reason, /^no free space: every volume but the root volume has none \(/);
});
