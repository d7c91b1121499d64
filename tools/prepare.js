#!/usr/bin/env node
'use strict';

// Makes a clone ready for `npm start` and `npm test`: installs the npm
// dependencies when the lock file names one that is not in node_modules (from
// npm's cache when it can, else the registry), then builds every module that
// is missing or stale. Plain Node only, since it runs before anything is
// installed. Everything it runs writes to standard error, so that the output
// of the command that follows (`npm start -- --json`) stays clean.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');

const root = path.join(__dirname, '..');

// The lock file's entries under node_modules/ that are absent, or present at
// another version than the one locked, and the commands of the top-level
// packages and workspaces that have no link in node_modules/.bin.
function missingDependencies(rootDir = root) {
  const lock = JSON.parse(fs.readFileSync(path.join(rootDir, 'package-lock.json'), 'utf8'));
  const entries = Object.entries(lock.packages);
  const packages = entries
    .filter(([where]) => where.startsWith('node_modules/'))
    .filter(([where, entry]) => {
      const manifest = path.join(rootDir, where, 'package.json');
      if (!fs.existsSync(manifest)) return true;
      if (entry.link) return false;
      return JSON.parse(fs.readFileSync(manifest, 'utf8')).version !== entry.version;
    })
    .map(([where]) => where.slice('node_modules/'.length));
  const topLevel = ([where]) => where !== '' && where.lastIndexOf('node_modules/') <= 0;
  const commands = entries
    .filter((entry) => topLevel(entry) && entry[1].bin)
    .flatMap(([, entry]) => Object.keys(entry.bin))
    .filter((name) => !fs.existsSync(path.join(rootDir, 'node_modules', '.bin', name)))
    .map((name) => `.bin/${name}`);
  return [...packages, ...commands];
}

function workspaces(rootDir = root) {
  const folder = path.join(rootDir, 'modules');
  return fs
    .readdirSync(folder)
    .map((name) => path.join(folder, name))
    .filter((dir) => fs.existsSync(path.join(dir, 'binding.gyp')));
}

// npm as the running npm, where one runs this script; else the one on PATH.
function npmCommand(args) {
  const cli = process.env.npm_execpath;
  if (cli && cli.endsWith('.js')) return [process.execPath, [cli, ...args]];
  return ['npm', args];
}

function run(command, args, options) {
  const result = spawnSync(command, args, { stdio: ['ignore', 2, 2], ...options });
  if (result.error) throw new Error(`${command} could not be started: ${result.error.message}`);
  if (result.status !== 0) {
    throw new Error(`${[command, ...args].join(' ')} failed (${result.signal || `exit ${result.status}`})`);
  }
}

function install() {
  const missing = missingDependencies();
  if (missing.length === 0) return;
  console.error(`installing the npm dependencies (missing: ${missing.join(', ')})`);
  // The modules' own install scripts would build them too; the build below
  // does that once, for every module, with its output in view.
  const [command, args] = npmCommand(['ci', '--prefer-offline', '--ignore-scripts', '--no-audit', '--no-fund']);
  run(command, args, { cwd: root });
}

function build() {
  const helper = path.join(root, 'modules', 'wv-native-frame', 'build.js');
  for (const dir of workspaces()) run(process.execPath, [helper, '--test-builds'], { cwd: dir });
}

if (require.main === module) {
  try {
    install();
    build();
  } catch (error) {
    console.error(`prepare: ${error.message}`);
    process.exit(1);
  }
}
