#!/usr/bin/env node
'use strict';

// Runs the test files with node's test runner, shows its report, and then
// lists every skipped test with its reason. Under CI=true a skip fails the
// run: CI installs everything the tests use, so a skip there is coverage lost.
//
//   node tools/run-tests.js [folder or file ...]
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.join(__dirname, '..');
const kDefaultFolders = [...fs.readdirSync(path.join(root, 'modules')).map((name) => `modules/${name}/test`), 'test', 'bench/test'];

function testFiles(targets) {
  return targets.flatMap((target) => {
    const full = path.resolve(root, target);
    if (!fs.existsSync(full)) return [];
    if (!fs.statSync(full).isDirectory()) return [full];
    return fs
      .readdirSync(full)
      .filter((name) => name.endsWith('.test.js') || name.endsWith('.test.mjs'))
      .sort()
      .map((name) => path.join(full, name));
  });
}

// "ok 3 - name # SKIP reason" lines of a TAP report, with the names of the
// tests they sit in.
function skippedTests(tap) {
  const skipped = [];
  const parents = [];
  for (const line of tap.split('\n')) {
    const subtest = /^( *)# Subtest: (.*)$/.exec(line);
    if (subtest) {
      parents[subtest[1].length / 4] = subtest[2];
      continue;
    }
    const result = /^( *)ok \d+ - (.*?) # SKIP ?(.*)$/.exec(line);
    if (!result) continue;
    const depth = result[1].length / 4;
    skipped.push({ name: [...parents.slice(0, depth), result[2]].join(' > '), reason: result[3] || '(no reason given)' });
  }
  return skipped;
}

function main(targets) {
  const files = testFiles(targets.length > 0 ? targets : kDefaultFolders);
  if (files.length === 0) {
    console.error('run-tests: no test files found');
    return 1;
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-tests-'));
  const tapFile = path.join(scratch, 'report.tap');
  try {
    const result = spawnSync(
      process.execPath,
      [
        '--test',
        '--test-reporter=spec',
        '--test-reporter-destination=stdout',
        '--test-reporter=tap',
        `--test-reporter-destination=${tapFile}`,
        ...files,
      ],
      { cwd: root, stdio: 'inherit' }
    );
    if (result.error) throw result.error;
    const tap = fs.existsSync(tapFile) ? fs.readFileSync(tapFile, 'utf8') : '';
    const skipped = skippedTests(tap);
    if (skipped.length > 0) {
      console.log(`\nskipped, with the reason each gave:`);
      for (const { name, reason } of skipped) console.log(`  - ${name}: ${reason}`);
    }
    const ciFails = result.status === 0 && skipped.length > 0 && process.env.CI === 'true';
    if (ciFails) console.log('CI=true: a skipped test fails the run (install what it names in .ci/run)');
    // Last, so that it is the run's closing line.
    const count = (key) => Number(new RegExp(`^# ${key} (\\d+)$`, 'm').exec(tap)?.[1] ?? 0);
    console.log(`tests: ${count('pass')} passed, ${count('fail')} failed, ${count('skipped')} skipped`);
    if (result.status !== 0) return result.status ?? 1;
    return ciFails ? 1 : 0;
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));
