'use strict';

// getUserDefaults and delete of wv-user-defaults, microseconds a call, on a
// store in a folder of the benchmark's own (XDG_CONFIG_HOME, set by the
// caller before the module loads): with the whole profile present, and on an
// empty store.
const fs = require('node:fs');
const path = require('node:path');
const { nowMs } = require('../lib/clock');
const { rounds } = require('../lib/mode');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');
const { summarize } = require('../lib/stats');

const kRuns = rounds(2000);
const kProfile = {
  WVStudentCode: 'S-20240917',
  WVEmailAddress: 'candidate@example.org',
  WVFirstName: 'Jana',
  WVLastName: 'Novák',
  WVRegion: 'north',
};

function storeFolder() {
  return path.join(process.env.XDG_CONFIG_HOME, path.basename(process.execPath), 'user-defaults');
}

function writeProfile() {
  for (const [key, value] of Object.entries(kProfile)) {
    fs.writeFileSync(path.join(storeFolder(), key), value);
  }
}

// `before` runs untimed ahead of every call.
function perCall(call, before = () => {}) {
  const times = [];
  for (let i = 0; i < kRuns; ++i) {
    before();
    const start = nowMs();
    call();
    times.push((nowMs() - start) * 1000);
  }
  return summarize(times);
}

async function run() {
  if (!process.env.XDG_CONFIG_HOME) throw new Error('XDG_CONFIG_HOME must name a scratch folder');
  fs.mkdirSync(storeFolder(), { recursive: true });
  const loaded = loadModule(() => require(path.join(paths.modulesDir, 'wv-user-defaults')));
  if (!loaded.module) return { error: loaded.missing };
  const defaults = loaded.module;
  writeProfile();
  const profile = defaults.getUserDefaults();
  const rows = {
    getFull: { name: 'getUserDefaults, profile present', us: perCall(() => defaults.getUserDefaults()) },
    deleteFull: { name: 'delete, profile present', us: perCall(() => defaults.delete(), writeProfile) },
  };
  const emptied = defaults.getUserDefaults();
  rows.getEmpty = { name: 'getUserDefaults, empty store', us: perCall(() => defaults.getUserDefaults()) };
  rows.deleteEmpty = { name: 'delete, empty store', us: perCall(() => defaults.delete()) };
  return {
    readBack: profile.email === kProfile.WVEmailAddress && profile.lastname === kProfile.WVLastName,
    deleted: emptied.code === '',
    rows,
  };
}

runSection(run);
