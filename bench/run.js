#!/usr/bin/env node
'use strict';

// The benchmark: the five modules next to the npm packages a JavaScript
// developer would use instead, and next to what the machine allows. Prints
// one table and writes it, with every number behind it, to
// bench/results/latest.json. Each section runs in a process of its own.
//
//   node bench/run.js
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const paths = require('./lib/paths');
const { buildRows, formatTable } = require('./lib/report');
const { installPeers, buildNative, peerVersions } = require('./lib/setup');

const kScalingSizes = ['10', '100', '1000', '10000'];

const log = (text) => process.stderr.write(`${text}\n`);

// One section in a child process; its answer is the last line it prints.
// A section that overruns is killed by its pid and answers with the reason.
function section(name, args = [], { env = {}, timeoutMs = 120000 } = {}) {
  const started = Date.now();
  log(`- ${name} ${args.join(' ')}`);
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [path.join(paths.benchDir, 'sections', `${name}.js`), ...args], {
      cwd: paths.benchDir,
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    let output = '';
    let timedOut = false;
    child.stdout.on('data', (chunk) => (output += chunk));
    const timer = setTimeout(() => {
      timedOut = true;
      child.kill('SIGKILL');
    }, timeoutMs);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      log(`  ${seconds} s`);
      if (timedOut) return resolve({ error: `did not finish within ${timeoutMs / 1000} s` });
      const last = output.trim().split('\n').pop();
      try {
        resolve(JSON.parse(last));
      } catch {
        resolve({ error: `ended with ${signal || `exit ${code}`} and no answer` });
      }
    });
  });
}

function machine() {
  const cpus = os.cpus();
  return {
    nproc: os.availableParallelism(),
    cpu: cpus.length ? cpus[0].model : 'unknown',
    kernel: `${os.type()} ${os.release()}`,
    node: process.version,
    memoryGiB: Math.round(os.totalmem() / 2 ** 30),
  };
}

// The keyboard rows need an X server with three layouts.
async function keyboardSection() {
  const testing = require('wv-native-frame/testing');
  const missing = testing.xvfbMissing();
  if (missing) return { error: missing };
  let server;
  try {
    server = await testing.startXvfb();
    const problem = testing.setLayouts(server.display, 'us,de,fr');
    if (problem) return { error: problem };
    return await section('keyboard', [], { env: { DISPLAY: server.display } });
  } catch (error) {
    return { error: error.message };
  } finally {
    if (server) await testing.stopXvfb(server);
  }
}

async function userDefaultsSection() {
  const store = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-bench-defaults-'));
  try {
    return await section('userdefaults', [], { env: { XDG_CONFIG_HOME: store } });
  } finally {
    fs.rmSync(store, { recursive: true, force: true });
  }
}

// A scaling section stopped by its timeout cannot remove its own tree.
function removeLeftoverTrees() {
  for (const name of fs.readdirSync(os.tmpdir())) {
    if (name.startsWith('wv-bench-drives-')) {
      fs.rmSync(path.join(os.tmpdir(), name), { recursive: true, force: true });
    }
  }
}

async function main() {
  const started = Date.now();
  const stillMissing = installPeers(log);
  const buildProblems = buildNative();
  for (const [piece, problem] of Object.entries(buildProblems)) log(`cannot build ${piece}: ${problem}`);

  const results = { machine: machine(), peers: peerVersions(), missingPeers: stillMissing, buildProblems };
  results.drives = await section('drives');
  results.scaling = [];
  for (const size of kScalingSizes) {
    const answer = await section('scaling', [size], { timeoutMs: 45000 });
    removeLeftoverTrees();
    results.scaling.push({ count: Number(size), ...answer });
  }
  // Without labels the pass has no folder of links to search per volume.
  for (const size of ['1000', '10000']) {
    const answer = await section('scaling', [size, 'no-labels'], { timeoutMs: 45000 });
    removeLeftoverTrees();
    results.scaling.push({ count: Number(size), labels: 'none', ...answer });
  }
  results.logger = await section('lines', ['logger']);
  results.tsfn = await section('lines', ['tsfn']);
  results.urlEncode = buildProblems.urlEncode ? { error: buildProblems.urlEncode } : await section('urlencode');
  results.keyboard = await keyboardSection();
  results.userDefaults = await userDefaultsSection();
  results.seconds = (Date.now() - started) / 1000;

  const rows = buildRows(results);
  results.table = rows;
  const m = results.machine;
  const header =
    `wv native modules benchmark: ${m.cpu}, ${m.nproc} CPUs, ${m.memoryGiB} GiB, ${m.kernel}, ` +
    `node ${m.node}; ${results.seconds.toFixed(0)} s`;
  process.stdout.write(`\n${header}\n\n${formatTable(rows)}\n`);
  fs.mkdirSync(paths.resultsDir, { recursive: true });
  const file = path.join(paths.resultsDir, 'latest.json');
  fs.writeFileSync(file, `${JSON.stringify(results, null, 2)}\n`);
  process.stdout.write(`\nwritten to ${path.relative(process.cwd(), file)}\n`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
