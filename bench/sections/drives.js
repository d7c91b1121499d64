'use strict';

// readDrives, call to callback, next to the npm packages a JavaScript
// developer would use for the same facts, and next to the C floor. And what
// starting the query of a file system that may never answer costs its host.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { measureCalls, withTimeout } = require('../lib/measure');
const { rounds } = require('../lib/mode');
const { driveMounts } = require('../lib/mounts');
const { whyNot } = require('../lib/needs');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');
const { startTicker, idleGaps } = require('../lib/ticker');
const { summarize } = require('../lib/stats');

const kOurRuns = 300;
const kPeerRuns = 30;
const kFloorPasses = 300;
const kQueryStarts = 200;
// A host of the size of a long-running client's.
const kQueryHostMb = 500;

// One of the C programs; its answer is the JSON it prints.
function runProgram(program, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let output = '';
    child.stdout.on('data', (data) => (output += data));
    child.on('error', reject);
    child.on('close', (code) => {
      if (code !== 0) return reject(new Error(`${path.basename(program)} exited with ${code}: ${output.trim()}`));
      resolve(JSON.parse(output));
    });
    // A pass stuck on a dead mount ends the child, not the benchmark.
    setTimeout(() => child.kill('SIGKILL'), 20000).unref();
  });
}

const runFloor = () => runProgram(paths.floorProgram, [String(kFloorPasses)]);

async function measureFloor() {
  const ticker = startTicker();
  try {
    const answer = await withTimeout(runFloor(), 25000, 'the C floor');
    const { gapsAt, ...gaps } = ticker.stop();
    return {
      name: 'C floor (mountinfo, statvfs each mount, sysfs once)',
      ms: summarize(answer.passes.map((ns) => ns / 1e6)),
      ...gaps,
      mounts: answer.mounts,
    };
  } catch (error) {
    ticker.stop();
    return { name: 'C floor', error: error.message };
  }
}

// The drive reader's bounded query (posix_spawn of its helper) against what
// it did before (a fork of the host), from a bare host and a 500 MB one.
async function measureQueryStart() {
  if (!fs.existsSync(paths.queryStartProgram)) {
    return { error: whyNot('queryStart') || `${path.relative(paths.benchDir, paths.queryStartProgram)} was not built` };
  }
  const args = [String(rounds(kQueryStarts)), String(kQueryHostMb), paths.benchDir];
  try {
    const answer = await withTimeout(runProgram(paths.queryStartProgram, args), 25000, 'the query start');
    return {
      path: answer.path,
      hosts: answer.hosts.map((host) => ({
        ballastMb: host.ballastMb,
        residentMb: host.residentKb / 1024,
        spawnMs: summarize(host.spawnNs.map((ns) => ns / 1e6)),
        forkMs: summarize(host.forkNs.map((ns) => ns / 1e6)),
      })),
    };
  } catch (error) {
    return { error: error.message };
  }
}

async function run() {
  const { local, shares } = driveMounts();
  const mounts = local.map((mount) => mount.mountPoint);
  const results = {
    mounts,
    shares: shares.map((share) => `${share.mountPoint} (${share.fsType})`),
    idle: await idleGaps(500),
    rows: {},
  };

  const reader = loadModule(() => require(path.join(paths.modulesDir, 'wv-drive-reader')));
  if (reader.module) {
    const readDrives = () => new Promise((resolve) => reader.module.readDrives(resolve));
    results.rows.readDrives = await measureCalls('readDrives', readDrives, {
      runs: kOurRuns,
      warmup: 1,
      budgetMs: 15000,
    });
    results.drives = results.rows.readDrives.last;
  } else {
    results.rows.readDrives = { name: 'readDrives', error: reader.missing };
  }
  delete results.rows.readDrives.last;

  const drivelist = require('drivelist');
  const si = require('systeminformation');
  const checkDiskSpace = require('check-disk-space').default;
  const peers = {
    drivelist: ['drivelist.list()', () => drivelist.list()],
    fsSize: ['systeminformation fsSize()', () => si.fsSize()],
    fsSizeBlockDevices: [
      'systeminformation fsSize() + blockDevices()',
      () => Promise.all([si.fsSize(), si.blockDevices()]),
    ],
    checkDiskSpace: [
      `check-disk-space over ${mounts.length} mount(s)`,
      () => Promise.all(mounts.map((mount) => checkDiskSpace(mount))),
    ],
  };
  for (const [key, [name, operation]] of Object.entries(peers)) {
    const row = await measureCalls(name, operation, { runs: kPeerRuns, budgetMs: 10000 });
    delete row.last;
    results.rows[key] = row;
  }
  results.rows.floor = await measureFloor();
  results.queryStart = await measureQueryStart();
  return results;
}

runSection(run);
