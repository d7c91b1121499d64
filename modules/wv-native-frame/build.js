#!/usr/bin/env node
'use strict';

// Builds the addon of the current folder with node-gyp, offline: node-gyp
// would download Node's headers, so point it at the running Node's own.

const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// Debian's and the official Node packages put the headers in
// <prefix>/include/node, next to bin/node.
function findNodeDir(execPath = process.execPath) {
  const prefix = path.dirname(path.dirname(execPath));
  const headers = path.join(prefix, 'include', 'node', 'node.h');
  return fs.existsSync(headers) ? prefix : null;
}

function findNodeGyp(env = process.env) {
  const candidates = [];
  if (env.npm_config_node_gyp) candidates.push(env.npm_config_node_gyp);
  try {
    candidates.push(require.resolve('node-gyp/bin/node-gyp.js'));
  } catch {
    // not installed as a package; npm's bundled copy follows
  }
  if (env.npm_execpath) {
    candidates.push(
      path.join(path.dirname(path.dirname(env.npm_execpath)), 'node_modules/node-gyp/bin/node-gyp.js')
    );
  }
  const prefix = path.dirname(path.dirname(process.execPath));
  candidates.push(path.join(prefix, 'lib/node_modules/npm/node_modules/node-gyp/bin/node-gyp.js'));
  const found = candidates.find((file) => fs.existsSync(file));
  if (!found) {
    throw new Error(`node-gyp not found; looked in:\n  ${candidates.join('\n  ')}`);
  }
  return found;
}

function needsConfigure(moduleDir) {
  const makefile = path.join(moduleDir, 'build', 'Makefile');
  if (!fs.existsSync(makefile)) return true;
  const gyp = path.join(moduleDir, 'binding.gyp');
  return fs.statSync(gyp).mtimeMs > fs.statSync(makefile).mtimeMs;
}

function run(nodeGyp, args, moduleDir, nodeDir) {
  const full = [nodeGyp, ...args];
  if (nodeDir) full.push(`--nodedir=${nodeDir}`);
  const result = spawnSync(process.execPath, full, { cwd: moduleDir, stdio: 'inherit' });
  if (result.status !== 0) {
    throw new Error(`node-gyp ${args[0]} failed in ${moduleDir} (exit ${result.status})`);
  }
}

function build(moduleDir = process.cwd(), { rebuild = false } = {}) {
  const nodeGyp = findNodeGyp();
  const nodeDir = findNodeDir();
  if (rebuild || needsConfigure(moduleDir)) run(nodeGyp, ['configure'], moduleDir, nodeDir);
  run(nodeGyp, ['build', `--jobs=${os.availableParallelism()}`], moduleDir, nodeDir);
}

module.exports = { build, findNodeDir, findNodeGyp };

if (require.main === module) {
  try {
    build(process.cwd(), { rebuild: process.argv.includes('--rebuild') });
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
