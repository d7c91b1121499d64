'use strict';

// readDrives on real volumes: labelled ext4 images on loop devices, 10, 50
// and 200 of them (the quick mode: 10) besides what the machine has mounted
// itself, each size timed in one interleaved run with the C floors and
// the npm peers, round by round, so that a change in the machine's pace
// touches all of them alike. Root only.
const { execFile } = require('node:child_process');
const path = require('node:path');
const { nowMs } = require('../lib/clock');
const { isQuick, rounds } = require('../lib/mode');
const { withTimeout } = require('../lib/measure');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');
const { summarize } = require('../lib/stats');
const { LoopVolumes, dfAvailable } = require('../lib/volumes');

const kSizes = [10, 50, 200];
const kQuickSizes = [10];
const kRounds = 41;
// Passes each floor program makes in each round; all of them count.
const kFloorPasses = 3;
// Every call and every pass of a floor is timed after the same idle pause,
// as a client that lists the volumes now and then calls: caches gone cold
// and CPUs asleep cost each alike, where one pass right after another would
// find them warm.
const kPauseMs = 2;
// The floors, each a C program that times its own passes: the pass of the
// old floor (statvfs each mount, sysfs once), the least a pass that never
// tears a record does (native/pass_floor.c), and that pass made as an
// asynchronous call is: on a kept thread, answering a thread that waits in
// epoll, as readDrives answers Node's loop.
const kFloorPrograms = {
  floor: [paths.floorProgram],
  passFloor: [paths.passFloorProgram],
  passFloorAsync: [paths.passFloorProgram, '--hand-off'],
};

function floorPasses([program, ...options]) {
  return new Promise((resolve, reject) => {
    const args = [...options, '--pause-us', String(kPauseMs * 1000), String(kFloorPasses)];
    execFile(program, args, (error, stdout) => {
      if (error) return reject(error);
      resolve(JSON.parse(stdout));
    });
  });
}

// Calls of an operation a round makes: as many readDrives as each floor's
// passes, right after them; one of each peer, whose calls take milliseconds.
const callsOf = (key) => (key === 'readDrives' ? kFloorPasses : 1);

// Every method of the round, timed one after the other.
async function timeRound(methods, times) {
  for (const [key, operation] of Object.entries(methods)) {
    if (kFloorPrograms[key]) {
      const answer = await withTimeout(floorPasses(kFloorPrograms[key]), 20000, `the C floor ${key}`);
      times[key].push(...answer.passes.map((ns) => ns / 1e6));
      continue;
    }
    for (let call = 0; call < callsOf(key); ++call) {
      await new Promise((resolve) => setTimeout(resolve, kPauseMs));
      const start = nowMs();
      await withTimeout(operation(), 60000, key);
      times[key].push(nowMs() - start);
    }
  }
}

// What readDrives must say of the section's volumes: each one, in the order
// they were mounted, with its label and df's free size.
function wrongRecords(drives, volumes) {
  const ours = drives.filter((drive) => drive.path.startsWith(`${volumes.folder}/`));
  const free = volumes.volumes.length ? dfAvailable(volumes.volumes.map((volume) => volume.at)) : [];
  const expected = volumes.volumes.map((volume, index) => ({
    path: volume.at,
    device: volume.device,
    description: volume.label,
    size: free[index],
    readonly: false,
    removable: false,
    usb: false,
    hasError: false,
    error: '',
  }));
  if (JSON.stringify(ours) === JSON.stringify(expected)) return null;
  const first = expected.findIndex((record, index) => JSON.stringify(record) !== JSON.stringify(ours[index]));
  return `${ours.length} of ${expected.length} volumes reported; first difference at ${JSON.stringify(ours[first] || null)}`;
}

async function measureSize(volumes, methods, peerNames, readDrives) {
  const times = Object.fromEntries(Object.keys(methods).map((key) => [key, []]));
  // One of each first: the peers load their code, the reader meets the mounts.
  await readDrives();
  for (const [key, operation] of Object.entries(methods)) if (!kFloorPrograms[key]) await operation();
  for (let round = 0; round < rounds(kRounds); ++round) await timeRound(methods, times);
  const wrong = wrongRecords(await readDrives(), volumes);
  return {
    count: volumes.volumes.length,
    ...(wrong ? { wrong } : {}),
    rows: Object.fromEntries(
      Object.entries(times).map(([key, values]) => [key, { name: peerNames[key] || key, ms: summarize(values) }])
    ),
  };
}

async function run() {
  const reader = loadModule(() => require(path.join(paths.modulesDir, 'wv-drive-reader')));
  if (!reader.module) return { error: reader.missing };
  const readDrives = () => new Promise((resolve) => reader.module.readDrives(resolve));
  const drivelist = require('drivelist');
  const si = require('systeminformation');
  const checkDiskSpace = require('check-disk-space').default;
  const volumes = new LoopVolumes();
  const names = {
    readDrives: 'readDrives',
    floor: 'C floor (mountinfo, statvfs each mount, sysfs once)',
    passFloor: 'C pass floor (mountinfo; per volume open O_PATH, fstatfs, statx, close)',
    passFloorAsync: 'C pass floor as an asynchronous call (on a kept thread, answered through epoll)',
    fsSize: 'systeminformation fsSize()',
    fsSizeBlockDevices: 'systeminformation fsSize() + blockDevices()',
    drivelist: 'drivelist.list()',
    checkDiskSpace: 'check-disk-space over the volumes',
  };
  // The peers first, so that what they leave behind (their child processes,
  // a cold cache) touches the floors and readDrives alike.
  const methods = {
    fsSize: () => si.fsSize(),
    fsSizeBlockDevices: () => Promise.all([si.fsSize(), si.blockDevices()]),
    drivelist: () => drivelist.list(),
    checkDiskSpace: () => Promise.all(volumes.volumes.map((volume) => checkDiskSpace(volume.at))),
    floor: null,
    passFloor: null,
    passFloorAsync: null,
    readDrives,
  };
  try {
    // Without volumes of its own: what every size is measured from.
    const sizes = [await measureSize(volumes, methods, names, readDrives)];
    for (const count of isQuick() ? kQuickSizes : kSizes) {
      volumes.growTo(count);
      sizes.push(await measureSize(volumes, methods, names, readDrives));
    }
    return { rounds: rounds(kRounds), floorPassesPerRound: kFloorPasses, pauseMs: kPauseMs, sizes };
  } finally {
    volumes.remove();
  }
}

runSection(run);
