'use strict';

// Helpers for the modules' tests.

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

module.exports = { childEnv };
