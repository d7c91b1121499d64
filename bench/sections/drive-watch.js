'use strict';

// watchDrives: from mount(2) or umount2(2) returning to the callback that
// lists the change, on a real labelled ext4 volume on a loop device; next to
// what an application does without a watcher: poll a listing every second
// and compare (drivelist.list(), systeminformation fsSize()), timed from the
// same call returning to the poll that first shows the change. Root only.
const { execFile, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { nowNs } = require('../lib/clock');
const { rounds } = require('../lib/mode');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');
const { summarize } = require('../lib/stats');
const { LoopVolumes } = require('../lib/volumes');

const kOurRounds = 100;
const kPeerRounds = 8;
const kPollMs = 1000;
// A change a poller has not seen by then is counted as never seen.
const kPeerLimitMs = 5000;
const mountNow = path.join(paths.buildDir, 'mount_now');

function buildMountNow() {
  const source = path.join(paths.benchDir, 'native', 'mount_now', 'mount_now.c');
  const result = spawnSync('gcc', ['-O2', '-Wall', '-Wextra', '-o', mountNow, source], { encoding: 'utf8' });
  if (result.status !== 0) throw new Error(`gcc mount_now.c: ${result.error || result.stderr}`);
}

// The monotonic times, in ns, at which the call was made and returned.
function call(args) {
  return new Promise((resolve, reject) => {
    execFile(mountNow, args, (error, stdout) => {
      if (error) return reject(error);
      const [called, returned] = stdout.trim().split(' ').map(Number);
      resolve({ called, returned });
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Mounts and unmounts the volume `count` times, each after a pause of up to
// `jitterMs` (so that a poller is met at every phase of its period), and
// gives the delays to `seen(mounted)` resolving, in ms, for each change:
// from the call's return (below 0 where the listing came before the caller
// was back: the kernel announces the change inside the call, and a loaded
// machine may run the watcher first) and from the call itself.
async function changes(volume, count, jitterMs, seen) {
  const fromReturn = [];
  const fromCall = [];
  let missed = 0;
  for (let round = 0; round < count; round += 1) {
    for (const mounted of [true, false]) {
      await sleep(Math.random() * jitterMs);
      const shown = seen(mounted);
      const { called, returned } = await call(mounted ? ['mount', volume.device, volume.at, 'ext4'] : ['umount', volume.at]);
      const at = await shown;
      if (at === null) {
        missed += 1;
        continue;
      }
      fromReturn.push((at - returned) / 1e6);
      fromCall.push((at - called) / 1e6);
    }
  }
  return { ms: summarize(fromReturn), fromCallMs: summarize(fromCall), changes: 2 * count, missed };
}

// Resolves with the time a listing first shows the volume mounted (or gone),
// null after kPeerLimitMs.
function waiter() {
  let pending = null;
  return {
    seen(mounted) {
      return new Promise((resolve) => {
        const timer = setTimeout(() => {
          pending = null;
          resolve(null);
        }, kPeerLimitMs);
        pending = { mounted, resolve: (at) => (clearTimeout(timer), resolve(at)) };
      });
    },
    offer(mounted, at) {
      if (pending && pending.mounted === mounted) {
        const { resolve } = pending;
        pending = null;
        resolve(at);
      }
    },
  };
}

async function ours(watchDrives, volume) {
  const wait = waiter();
  const stop = watchDrives((drives) => {
    const at = nowNs();
    wait.offer(drives.some((drive) => drive.path === volume.at), at);
  });
  try {
    await sleep(200);
    return await changes(volume, rounds(kOurRounds), 50, (mounted) => wait.seen(mounted));
  } finally {
    stop();
  }
}

// A listing polled every kPollMs, as its users do; each poll waits for the
// one before it.
async function poller(list, isMounted, volume, count) {
  const wait = waiter();
  let running = true;
  const loop = (async () => {
    while (running) {
      const started = Date.now();
      const mounted = isMounted(await list(), volume);
      wait.offer(mounted, nowNs());
      await sleep(Math.max(0, kPollMs - (Date.now() - started)));
    }
  })();
  try {
    return await changes(volume, count, kPollMs, (mounted) => wait.seen(mounted));
  } finally {
    running = false;
    await loop;
  }
}

async function run() {
  const reader = loadModule(() => require(path.join(paths.modulesDir, 'wv-drive-reader')));
  if (!reader.module) return { error: reader.missing };
  buildMountNow();
  const drivelist = require('drivelist');
  const si = require('systeminformation');
  const volumes = new LoopVolumes();
  try {
    volumes.growTo(1);
    const [volume] = volumes.volumes;
    await call(['umount', volume.at]);
    const peers = {
      drivelist: {
        name: `drivelist.list() every ${kPollMs} ms`,
        list: () => drivelist.list(),
        isMounted: (drives, { at }) => drives.some((d) => d.mountpoints.some((point) => point.path === at)),
      },
      fsSize: {
        name: `systeminformation fsSize() every ${kPollMs} ms`,
        list: () => si.fsSize(),
        isMounted: (sizes, { at }) => sizes.some((size) => size.mount === at),
      },
    };
    const result = { pollMs: kPollMs, peerLimitMs: kPeerLimitMs, rows: { watchDrives: { name: 'watchDrives', ...(await ours(reader.module.watchDrives, volume)) } } };
    for (const [key, peer] of Object.entries(peers)) {
      result.rows[key] = { name: peer.name, ...(await poller(peer.list, peer.isMounted, volume, rounds(kPeerRounds, 2))) };
    }
    return result;
  } finally {
    volumes.remove();
  }
}

runSection(run);
