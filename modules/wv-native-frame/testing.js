'use strict';

// Helpers for the modules' tests, checks and benchmarks.

const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

// Variables a child process must keep for the run to mean the same thing:
// the sanitizer runtime preloaded into node, and its options.
const INHERITED = ['LD_PRELOAD', 'ASAN_OPTIONS', 'UBSAN_OPTIONS', 'LSAN_OPTIONS', 'PATH'];

// The environment for a child process that should see exactly `env`, plus
// what keeps a sanitizer run intact.
function childEnv(env) {
  const inherited = {};
  for (const name of INHERITED) {
    if (process.env[name] !== undefined) inherited[name] = process.env[name];
  }
  return { ...inherited, ...env };
}

// The environment for a system program a test starts beside the code under
// test (an X server, a sound server, a reference synthesizer): `env`, without
// the sanitizer runtimes preloaded into node, which are for our addons, and
// under which some programs hang.
function toolEnv(env = process.env) {
  const { LD_PRELOAD, ...rest } = env;
  return rest;
}

function onPath(program) {
  return (process.env.PATH || '')
    .split(path.delimiter)
    .some((folder) => folder && fs.existsSync(path.join(folder, program)));
}

// Why X tests cannot run here, or false when they can.
function xvfbMissing() {
  const missing = ['Xvfb', 'setxkbmap'].filter((program) => !onPath(program));
  return missing.length > 0 ? `needs ${missing.join(' and ')} (Debian: xvfb, x11-xkb-utils)` : false;
}

const servers = new Set();

// Xvfb picks a free display itself (-displayfd) and writes its number once it
// accepts connections; with a display given, it is ready once a client gets
// through. -noreset: without it the server resets when its last client
// leaves, and setxkbmap's layouts are lost.
function startXvfb(display = null) {
  const args = ['-noreset', '-nolisten', 'tcp', '-screen', '0', '320x240x24'];
  const child = spawn('Xvfb', display ? [display, ...args] : ['-displayfd', '3', ...args], {
    env: toolEnv(),
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  servers.add(child);
  child.on('exit', () => servers.delete(child));
  let log = '';
  child.stdio[2].on('data', (chunk) => (log += chunk));
  return new Promise((resolve, reject) => {
    const fail = () => reject(new Error(`Xvfb did not start:\n${log}`));
    child.once('exit', fail);
    const ready = (name) => {
      child.off('exit', fail);
      resolve({ child, display: name, pid: child.pid });
    };
    if (display) {
      const poll = setInterval(() => {
        if (spawnSync('setxkbmap', ['-display', display, '-print']).status === 0) {
          clearInterval(poll);
          ready(display);
        }
      }, 50);
      child.once('exit', () => clearInterval(poll));
      return;
    }
    let number = '';
    child.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) ready(`:${number.trim()}`);
    });
  });
}

// Stops a server by its process id, also one that a test stopped (SIGSTOP).
function stopXvfb(server) {
  if (server.child.exitCode !== null || server.child.signalCode !== null) return Promise.resolve();
  const exited = new Promise((resolve) => server.child.once('exit', resolve));
  process.kill(server.pid, 'SIGCONT');
  process.kill(server.pid, 'SIGTERM');
  return exited;
}

function stopAllXvfb() {
  return Promise.all([...servers].map((child) => stopXvfb({ child, pid: child.pid })));
}

// Returns the error text of setxkbmap, or null when the layouts were set.
function setLayouts(display, layouts) {
  const result = spawnSync('setxkbmap', ['-display', display, '-layout', layouts], { encoding: 'utf8' });
  return result.status === 0 ? null : `setxkbmap -layout ${layouts}: ${result.stderr}`;
}

// Runs a node script in a child process with exactly `env` (childEnv) and
// returns what it printed, once it has ended by itself with exit code 0. The
// timeout is only a guard against a hang, which would otherwise stall the run.
function runNodeScript(script, args, { env = {}, timeoutMs }) {
  const assert = require('node:assert/strict');
  const result = spawnSync(process.execPath, [script, ...args], { encoding: 'utf8', env: childEnv(env), timeout: timeoutMs });
  assert.equal(result.error, undefined, `the child did not end: ${result.error}`);
  assert.equal(result.signal, null, result.stderr);
  assert.equal(result.status, 0, result.stderr);
  return result;
}

module.exports = { childEnv, toolEnv, onPath, runNodeScript, xvfbMissing, startXvfb, stopXvfb, stopAllXvfb, setLayouts };
