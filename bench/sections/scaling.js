'use strict';

// The drive reader's Linux provider over a generated tree of N mounts: the
// whole pass, call to callback, and its cost per mount. One size a process,
// so a size that takes too long can be stopped without losing the others.
const path = require('node:path');
const { makeDriveTree, removeTree } = require('../lib/fixtures');
const { measureCalls } = require('../lib/measure');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');

const kBudgetMs = 6000;

async function run([countText, labels]) {
  const count = Number(countText);
  const labelledEvery = labels === 'no-labels' ? 0 : undefined;
  const { loadAddon } = require('wv-native-frame');
  const addon = loadModule(() =>
    loadAddon(path.join(paths.modulesDir, 'wv-drive-reader'), 'wv_drive_reader_fixture')
  );
  if (!addon.module) return { count, error: addon.missing };
  const root = makeDriveTree(count, { labelledEvery });
  try {
    addon.module.scripted.useRoot(root);
    const readDrives = () => new Promise((resolve) => addon.module.readDrives(resolve));
    // One timed pass first, to fit the repetitions into the budget.
    const first = await measureCalls('probe', readDrives, { runs: 1, warmup: 0, timeoutMs: 60000 });
    if (first.error) return { count, error: first.error };
    const runs = Math.max(3, Math.min(30, Math.floor(kBudgetMs / first.ms.median)));
    const row = await measureCalls(`${count} mounts`, readDrives, {
      runs,
      warmup: 0,
      timeoutMs: 60000,
    });
    const records = row.last ? row.last.length : 0;
    const errors = row.last ? row.last.filter((drive) => drive.hasError).length : 0;
    delete row.last;
    return { count, labels: labelledEvery === 0 ? 'none' : 'one in ten', records, errors, ...row, perMountUs: (row.ms.median * 1000) / count };
  } finally {
    removeTree(root);
  }
}

runSection(run);
