#!/usr/bin/env node
'use strict';

// 10,000 rounds of every function, each workload in a child process of its
// own: resident memory and open file descriptors must be flat after warm-up.
// With --lsan the children run with LeakSanitizer preloaded and any leak whose
// stack passes through one of our modules fails the check; resident memory is
// not judged then, since LeakSanitizer's allocator keeps what is freed.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const ROUNDS = 10000;
// V8 and the allocator settle within the first ten thousand rounds or so.
const WARM_UP = 10000;
// Allocators keep freed pages; growth past this over 10,000 rounds is a leak
// of at least a few hundred bytes a round. What V8 reserves for its own heap
// is not counted: it grows in steps of a few MiB with the rate of allocation
// while the live heap stays flat, which is judged apart.
const RSS_SLACK_BYTES = 4 * 1024 * 1024;
const LIVE_HEAP_SLACK_BYTES = 1024 * 1024;

const root = path.join(__dirname, '..');

function childMain(workloadName) {
  const workloads = require(path.join(__dirname, 'leak-workloads.js'));
  const workload = workloads[workloadName];
  const fdCount = () => fs.readdirSync('/proc/self/fd').length;
  const sample = () => {
    global.gc?.();
    const { rss, heapTotal, heapUsed } = process.memoryUsage();
    return { rss, heapTotal, heapUsed, fds: fdCount() };
  };
  (async () => {
    const context = await workload.setup?.();
    for (let i = 0; i < WARM_UP; i += 1) await workload.round(context);
    const before = sample();
    for (let i = 0; i < ROUNDS; i += 1) await workload.round(context);
    const after = sample();
    await workload.teardown?.(context);
    process.stdout.write(JSON.stringify({ before, after }));
  })().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}

function lsanEnv() {
  const runtime = spawnSync('clang', ['-print-file-name=libclang_rt.lsan-x86_64.so'], { encoding: 'utf8' });
  const candidates = [
    runtime.stdout && runtime.stdout.trim(),
    spawnSync('gcc', ['-print-file-name=liblsan.so'], { encoding: 'utf8' }).stdout.trim(),
  ].filter((file) => file && path.isAbsolute(file) && fs.existsSync(file));
  if (candidates.length === 0) throw new Error('no LeakSanitizer runtime found (gcc liblsan)');
  return { LD_PRELOAD: candidates[0], LSAN_OPTIONS: 'exitcode=0:report_objects=0:fast_unwind_on_malloc=0' };
}

// A leak report is ours when a frame of its stack lies in one of our addons:
// the addon file when unsymbolized, its source path when symbolized.
function ourLeaks(stderr) {
  return stderr
    .split(/\n(?=(?:Direct|Indirect) leak of )/)
    .filter((block) => /^(Direct|Indirect) leak of /.test(block) && /wv_[a-z_]+\.node|\/modules\/wv-[a-z-]+\//.test(block));
}

function parentMain() {
  const workloads = require(path.join(__dirname, 'leak-workloads.js'));
  const lsan = process.argv.includes('--lsan');
  const only = process.argv.slice(2).filter((arg) => !arg.startsWith('--'));
  let failed = 0;
  for (const name of Object.keys(workloads)) {
    if (only.length > 0 && !only.includes(name)) continue;
    const skip = workloads[name].skip?.();
    if (skip) {
      // CI installs what every workload needs: a skip there is a check lost.
      if (process.env.CI === 'true') failed += 1;
      console.log(`${process.env.CI === 'true' ? 'FAIL (skipped under CI)' : 'skip'} ${name}: ${skip}`);
      continue;
    }
    const env = { ...process.env, ...(lsan ? lsanEnv() : {}) };
    const child = spawnSync(process.execPath, ['--expose-gc', __filename, '--child', name], {
      cwd: root,
      env,
      encoding: 'utf8',
      maxBuffer: 64 * 1024 * 1024,
    });
    if (child.status !== 0) {
      failed += 1;
      console.log(`FAIL ${name}: exit ${child.status}\n${child.stderr}`);
      continue;
    }
    const { before, after } = JSON.parse(child.stdout);
    const growth = after.rss - after.heapTotal - (before.rss - before.heapTotal);
    const liveHeapGrowth = after.heapUsed - before.heapUsed;
    const problems = [];
    if (!lsan && growth > RSS_SLACK_BYTES) problems.push(`resident memory outside V8's heap grew by ${growth} bytes`);
    if (!lsan && liveHeapGrowth > LIVE_HEAP_SLACK_BYTES) problems.push(`V8's live heap grew by ${liveHeapGrowth} bytes`);
    if (after.fds !== before.fds) problems.push(`open descriptors ${before.fds} -> ${after.fds}`);
    if (lsan) {
      const leaks = ourLeaks(child.stderr);
      if (leaks.length > 0) problems.push(`LeakSanitizer:\n${leaks.join('\n')}`);
    }
    const mib = (bytes) => (bytes / 1048576).toFixed(1);
    const summary =
      `rss ${mib(before.rss)} -> ${mib(after.rss)} MiB (V8 heap ${mib(before.heapTotal)} -> ${mib(after.heapTotal)}, ` +
      `live ${mib(before.heapUsed)} -> ${mib(after.heapUsed)}), fds ${before.fds} -> ${after.fds}`;
    if (problems.length > 0) {
      failed += 1;
      console.log(`FAIL ${name}: ${summary}\n  ${problems.join('\n  ')}`);
    } else {
      console.log(`ok   ${name}: ${ROUNDS} rounds, ${summary}`);
    }
  }
  if (failed > 0) process.exitCode = 1;
}

if (process.argv[2] === '--child') childMain(process.argv[3]);
else parentMain();

