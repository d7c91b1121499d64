'use strict';

// Which volumes the pass reports and how each record is filled, over the
// scripted platform, through the real readDrives.
const { test } = require('wv-native-frame/testing');
const assert = require('node:assert/strict');
const {
  scriptedAddon,
  present,
  volume,
  rootVolume,
  drive,
  examDrive,
  readDrivesAsync,
  runScriptedChild,
} = require('./fixtures/scripted');

const addon = scriptedAddon();
const { scripted } = addon;

const asked = (index, ...questions) => questions.map((question) => `${question} ${index}`);
const allQuestions = ['root', 'path', 'attributes', 'disk', 'name', 'removable', 'readonly'];
const beforeName = { path: '/Volumes/EXAM', size: 8e9, device: '/dev/disk2', usb: true };

const cases = [
  {
    name: 'only the root volume: no records, and the callback is still called',
    volumes: [rootVolume()],
    drives: [],
    calls: ['list', 'root 0', 'end'],
  },
  { name: 'an empty volume list', volumes: [], drives: [], calls: ['list', 'end'] },
  { name: 'no volume list at all', volumes: null, drives: [], calls: ['list', 'end'] },
  {
    name: 'a complete volume',
    volumes: [volume()],
    drives: [examDrive],
    calls: ['list', ...asked(0, ...allQuestions), 'end'],
  },
  {
    name: 'zero free space: passed over, not an error record',
    volumes: [volume({ attributes: { freeSize: 0 } })],
    drives: [],
    calls: ['list', ...asked(0, 'root', 'path', 'attributes'), 'end'],
  },
  {
    name: 'no free-size attribute reads as 0 and is passed over',
    volumes: [volume({ attributes: {} })],
    drives: [],
    calls: ['list', ...asked(0, 'root', 'path', 'attributes'), 'end'],
  },
  {
    name: 'a failing attribute query (a volume that vanished): error record with the path only',
    volumes: [
      volume({ attributes: { error: 'The file “EXAM” couldn’t be opened.', freeSize: 5 } }),
    ],
    drives: [
      drive({ path: '/Volumes/EXAM', hasError: true, error: 'The file “EXAM” couldn’t be opened.' }),
    ],
    calls: ['list', ...asked(0, 'root', 'path', 'attributes'), 'end'],
  },
  {
    name: 'a volume unmounted while the pass ran: passed over, nothing else asked of it',
    volumes: [volume({ attributes: { freeSize: 8e9, gone: true } }), volume({ path: '/Volumes/NEXT' })],
    drives: [drive({ ...examDrive, path: '/Volumes/NEXT' })],
    calls: ['list', ...asked(0, 'root', 'path', 'attributes'), ...asked(1, ...allQuestions), 'end'],
  },
  {
    name: 'a disk without a BSD name: passed over',
    volumes: [volume({ disk: { protocol: 'USB' } })],
    drives: [],
    calls: ['list', ...asked(0, 'root', 'path', 'attributes', 'disk'), 'end'],
  },
  {
    name: 'no session or no disk: empty device, usb false, the rest filled',
    volumes: [volume({ disk: null })],
    drives: [drive({ ...examDrive, device: '', usb: false })],
    calls: ['list', ...asked(0, ...allQuestions), 'end'],
  },
  {
    name: 'no protocol entry in the description: usb false',
    volumes: [volume({ disk: { bsdName: 'disk3s2' } })],
    drives: [drive({ ...examDrive, device: '/dev/disk3', usb: false })],
  },
  {
    name: 'a protocol in other letter case is not USB',
    volumes: [volume({ disk: { protocol: 'usb', bsdName: 'disk2s1' } })],
    drives: [drive({ ...examDrive, usb: false })],
  },
  {
    name: 'another protocol',
    volumes: [volume({ disk: { protocol: 'SATA', bsdName: 'disk0s2' } })],
    drives: [drive({ ...examDrive, device: '/dev/disk0', usb: false })],
  },
  {
    name: 'the name read fails: error record with path, size, device and usb',
    volumes: [volume({ name: { returned: false, error: 'Name unavailable' } })],
    drives: [drive({ ...beforeName, hasError: true, error: 'Name unavailable' })],
    calls: ['list', ...asked(0, 'root', 'path', 'attributes', 'disk', 'name'), 'end'],
  },
  {
    name: 'the error slot is tested before the value',
    volumes: [volume({ name: { returned: true, value: 'EXAM', error: 'Name unavailable' } })],
    drives: [drive({ ...beforeName, hasError: true, error: 'Name unavailable' })],
  },
  {
    name: 'the name read reports yes but gives no value',
    volumes: [volume({ name: { returned: true } })],
    drives: [
      drive({
        ...beforeName,
        hasError: true,
        error: 'Could not obtain volumeName. Return value: YES',
      }),
    ],
  },
  {
    name: 'the name read reports no, with neither error nor value',
    volumes: [volume({ name: { returned: false } })],
    drives: [
      drive({
        ...beforeName,
        hasError: true,
        error: 'Could not obtain volumeName. Return value: NO',
      }),
    ],
  },
  {
    name: 'the is-removable read fails: description kept, removable and readonly false',
    volumes: [volume({ removable: { returned: false, error: 'No removable flag' } })],
    drives: [
      drive({ ...beforeName, description: 'EXAM', hasError: true, error: 'No removable flag' }),
    ],
    calls: ['list', ...asked(0, 'root', 'path', 'attributes', 'disk', 'name', 'removable'), 'end'],
  },
  {
    name: 'the is-removable read gives no value',
    volumes: [volume({ removable: { returned: true } })],
    drives: [
      drive({
        ...beforeName,
        description: 'EXAM',
        hasError: true,
        error: 'Could not obtain isRemovable. Return value: YES',
      }),
    ],
  },
  {
    name: 'the is-read-only read fails: removable kept',
    volumes: [volume({ readonly: { returned: false, error: 'No read-only flag' } })],
    drives: [
      drive({
        ...beforeName,
        description: 'EXAM',
        removable: true,
        hasError: true,
        error: 'No read-only flag',
      }),
    ],
  },
  {
    name: 'the is-read-only read gives no value',
    volumes: [volume({ readonly: { returned: false } })],
    drives: [
      drive({
        ...beforeName,
        description: 'EXAM',
        removable: true,
        hasError: true,
        error: 'Could not obtain isReadOnly. Return value: NO',
      }),
    ],
  },
  {
    name: 'a read-only, fixed volume',
    volumes: [volume({ removable: present(false), readonly: present(true) })],
    drives: [drive({ ...examDrive, removable: false, readonly: true })],
  },
  {
    name: 'a name that is not valid UTF-8 does not stop the pass',
    volumes: [
      volume({ name: present(Buffer.from([0x45, 0xff, 0xfe, 0x58])) }),
      volume({ path: '/Volumes/NEXT', name: present('NEXT') }),
    ],
    drives: [
      drive({ ...examDrive, description: 'E\ufffd\ufffdX' }),
      drive({ ...examDrive, path: '/Volumes/NEXT', description: 'NEXT' }),
    ],
  },
  {
    name: 'records, error records included, keep the order of the volume list',
    volumes: [
      volume({ path: '/Volumes/A', name: present('A') }),
      rootVolume(),
      volume({ path: '/Volumes/B', attributes: { error: 'gone' } }),
      volume({ path: '/Volumes/Full', attributes: { freeSize: 0 } }),
      volume({ path: '/Volumes/C', name: present('C'), readonly: { returned: true } }),
      volume({ path: '/Volumes/D', name: present('D'), disk: null }),
    ],
    drives: [
      drive({ ...examDrive, path: '/Volumes/A', description: 'A' }),
      drive({ path: '/Volumes/B', hasError: true, error: 'gone' }),
      drive({
        ...examDrive,
        path: '/Volumes/C',
        description: 'C',
        hasError: true,
        error: 'Could not obtain isReadOnly. Return value: YES',
      }),
      drive({ ...examDrive, path: '/Volumes/D', description: 'D', device: '', usb: false }),
    ],
  },
  {
    // Sizes that JavaScript keeps as doubles beside ones it keeps as small
    // integers, and an error record's 0 last: no record shows another's.
    name: 'each record keeps its own values, whatever number its size is',
    volumes: [
      volume({ path: '/Volumes/A', name: present('A'), attributes: { freeSize: 5e9 } }),
      volume({ path: '/Volumes/B', name: present('B'), attributes: { freeSize: 7 } }),
      volume({ path: '/Volumes/C', name: present('C'), attributes: { freeSize: 6.5e12 } }),
      volume({ path: '/Volumes/D', attributes: { error: 'gone' } }),
    ],
    drives: [
      drive({ ...examDrive, path: '/Volumes/A', description: 'A', size: 5e9 }),
      drive({ ...examDrive, path: '/Volumes/B', description: 'B', size: 7 }),
      drive({ ...examDrive, path: '/Volumes/C', description: 'C', size: 6.5e12 }),
      drive({ path: '/Volumes/D', hasError: true, error: 'gone' }),
    ],
  },
];

for (const { name, volumes, drives, calls } of cases) {
  test(`enumeration: ${name}`, async () => {
    scripted.load({ volumes });
    assert.deepEqual(await readDrivesAsync(addon), drives);
    if (calls) assert.deepEqual(scripted.calls(), calls);
  });
}

// BSD name to device: cut before the first 's' at index 5 or later.
const deviceRule = [
  ['disk2s1', '/dev/disk2'],
  ['disk10s3', '/dev/disk10'],
  ['disk4', '/dev/disk4'],
  ['disk1s2s1', '/dev/disk1'],
  ['ssss', '/dev/ssss'],
  ['disks', '/dev/disks'],
  ['disks1s2', '/dev/disks1'],
  ['nvme0n1', '/dev/nvme0n1'],
  ['mmcblk0', '/dev/mmcblk0'],
];

for (const [bsdName, device] of deviceRule) {
  test(`device rule: ${bsdName} gives ${device}`, async () => {
    scripted.load({ volumes: [volume({ disk: { bsdName } })] });
    const [record] = await readDrivesAsync(addon);
    assert.equal(record.device, device);
  });
}

test('every drive object has the nine properties in order', async () => {
  scripted.load({ volumes: [volume(), volume({ attributes: { error: 'gone' } })] });
  for (const record of await readDrivesAsync(addon)) {
    assert.deepEqual(Object.keys(record), [
      'path',
      'device',
      'description',
      'size',
      'readonly',
      'removable',
      'usb',
      'hasError',
      'error',
    ]);
  }
});

// Code of the page may have put setters on the prototypes; building the
// records must run none of them, and each record must still be plain data.
test('records are built without running setters or methods of the prototypes', () => {
  const result = runScriptedChild(
    `addon.scripted.load({ volumes: [
       { path: '/Volumes/A', attributes: { freeSize: 8e9 }, disk: { protocol: 'USB', bsdName: 'disk2s1' },
         name: { returned: true, value: 'A' }, removable: { returned: true, value: true }, readonly: { returned: true, value: false } },
       { path: '/Volumes/B', attributes: { error: 'gone' } },
     ] });
     const ran = [];
     const trap = (name) => ({ configurable: true, set() { ran[ran.length] = name; } });
     const names = ['path', 'device', 'description', 'size', 'readonly', 'removable', 'usb', 'hasError', 'error'];
     const push = Array.prototype.push;
     addon.readDrives((drives) => {
       for (const name of names) delete Object.prototype[name];
       for (const index of ['0', '1', '2']) delete Array.prototype[index];
       Array.prototype.push = push;
       const own = drives.map((drive) => Object.keys(drive).every((key) => Object.getOwnPropertyDescriptor(drive, key).writable));
       process.stdout.write(JSON.stringify({ ran, own, drives }));
     });
     for (const name of names) Object.defineProperty(Object.prototype, name, trap(name));
     for (const index of ['0', '1', '2']) Object.defineProperty(Array.prototype, index, trap('[' + index + ']'));
     Array.prototype.push = function () { ran[ran.length] = 'push'; };`,
    { timeout: 10000 }
  );
  assert.equal(result.status, 0, result.stderr);
  const { ran, own, drives } = JSON.parse(result.stdout);
  assert.deepEqual(ran, []);
  assert.deepEqual(own, [true, true]);
  assert.deepEqual(drives, [
    drive({ path: '/Volumes/A', device: '/dev/disk2', description: 'A', size: 8e9, usb: true, removable: true }),
    drive({ path: '/Volumes/B', hasError: true, error: 'gone' }),
  ]);
});

// The records' maker is compiled by the module: an application that forbids
// code made from strings (Node's flag, as a page's policy would) or runs V8
// without its compilers still gets its records.
for (const flag of ['--disallow-code-generation-from-strings', '--jitless']) {
  test(`records are delivered under ${flag}`, () => {
    const result = runScriptedChild(
      `addon.scripted.load({ volumes: [volume('/Volumes/A')] });
       addon.readDrives((drives) => process.stdout.write(JSON.stringify(drives.map((drive) => drive.path))));`,
      { timeout: 10000, nodeFlags: [flag] }
    );
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stdout, '["/Volumes/A"]');
  });
}

// macOS: a volume that the mount table does not name as local is passed over
// before anything is asked of it; a share whose server has gone would hold
// the pass in any call.
test('a volume that is not local: passed over unasked, the local ones around it reported', () => {
  scripted.load({ volumes: [volume(), volume({ path: '/Volumes/share', local: false }), volume({ path: '/Volumes/NEXT' })] });
  return readDrivesAsync(addon).then((drives) => {
    assert.deepEqual(drives, [examDrive, drive({ ...examDrive, path: '/Volumes/NEXT' })]);
    assert.deepEqual(scripted.calls(), ['list', ...asked(0, ...allQuestions), ...asked(2, ...allQuestions), 'end']);
  });
});

test('a share whose query never returns, not local: the pass ends with every local volume', { timeout: 30000 }, () => {
  // In a child: were the share asked, its pass would never end, and the
  // child is ended by the timeout instead.
  const result = runScriptedChild(
    `addon.scripted.load({ volumes: [
       { path: '/Volumes/EXAM', attributes: { freeSize: 8e9 }, disk: { protocol: 'USB', bsdName: 'disk2s1' },
         name: { value: 'EXAM' }, removable: { value: true }, readonly: { value: false } },
       { path: '/Volumes/dead', local: false, attributes: { freeSize: 1, neverReturns: true } },
     ] });
     addon.readDrives((drives) => process.stdout.write(JSON.stringify(drives.map((d) => d.path))));`,
    { timeout: 10000 }
  );
  assert.equal(result.error, undefined, `the pass did not end: ${result.error}`);
  assert.equal(result.status, 0, result.stderr);
  assert.deepEqual(JSON.parse(result.stdout), ['/Volumes/EXAM']);
});
