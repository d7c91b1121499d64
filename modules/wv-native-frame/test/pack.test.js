'use strict';

// A module's own copy of the frame, as its package carries it: it works on
// its own (`node frame` builds the module, require('./frame') loads it,
// include names its own headers) and holds nothing that only tests use.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { copyFrame, removeCopy } = require('../pack');

test('a copy of the frame in a module folder builds and loads the module without the repository', { timeout: 120000 }, (t) => {
  const moduleDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-pack-'));
  t.after(() => fs.rmSync(moduleDir, { recursive: true, force: true }));
  fs.writeFileSync(
    path.join(moduleDir, 'binding.gyp'),
    `{ 'targets': [{ 'target_name': 'probe', 'sources': ['probe.cc'], 'include_dirs': ["<!(node -p \\"require('./frame').include\\")"] }] }\n`
  );
  // Includes a frame header through the copy's include folder; registers nothing.
  fs.writeFileSync(path.join(moduleDir, 'probe.cc'), '#include <wv/utf8.h>\nint Probe() { return 0; }\n');

  copyFrame(moduleDir);
  const copy = path.join(moduleDir, 'frame');
  assert.ok(fs.existsSync(path.join(copy, 'include', 'wv', 'frame.h')));
  assert.ok(!fs.existsSync(path.join(copy, 'include', 'wv', 'script.h')), 'the test scripts reader was copied');
  assert.ok(!fs.existsSync(path.join(copy, 'testing.js')), 'the tests helpers were copied');

  // The modules' install script, in a folder outside the repository, from
  // which no wv-native-frame package resolves.
  const result = spawnSync(process.execPath, ['frame'], { cwd: moduleDir, encoding: 'utf8' });
  assert.equal(result.status, 0, result.stdout + result.stderr);
  assert.ok(fs.existsSync(path.join(moduleDir, 'build', 'Release', 'probe.node')));

  const loaded = spawnSync(process.execPath, ['-p', "const f = require('./frame'); [typeof f.loadAddon, f.include].join(' ')"], {
    cwd: moduleDir,
    encoding: 'utf8',
  });
  assert.equal(loaded.stdout.trim(), `function ${path.join(copy, 'include')}`);

  removeCopy(moduleDir);
  assert.ok(!fs.existsSync(copy));
});
