'use strict';

// Makes everything the benchmark runs: the peers from npm (native ones built
// from source against the running Node's headers), the C floor and the
// UrlEncode comparison (gcc), and the two line-delivery addons (node-gyp).
// Each piece that cannot be made is named, and its rows say so.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const paths = require('./paths');

const kPeers = ['drivelist', 'systeminformation', 'check-disk-space', 'native-keymap', 'node-addon-api'];
// Native peers: present only when their addon was really built.
const kPeerAddons = {
  drivelist: 'build/Release/drivelist.node',
  'native-keymap': 'build/Release/keymapping.node',
};

function peerDir(name) {
  return path.join(paths.benchDir, 'node_modules', name);
}

function missingPeers() {
  return kPeers.filter((name) => {
    if (!fs.existsSync(path.join(peerDir(name), 'package.json'))) return true;
    const addon = kPeerAddons[name];
    return addon !== undefined && !fs.existsSync(path.join(peerDir(name), addon));
  });
}

function peerVersions() {
  const versions = {};
  for (const name of kPeers) {
    try {
      versions[name] = JSON.parse(fs.readFileSync(path.join(peerDir(name), 'package.json'))).version;
    } catch {
      versions[name] = null;
    }
  }
  return versions;
}

// npm would have node-gyp download headers, and prebuild-install a binary:
// neither is possible offline, nor wanted, so both build from source here.
function installPeers(log) {
  if (missingPeers().length === 0) return [];
  const nodeDir = require(path.join(paths.modulesDir, 'wv-native-frame', 'build.js')).findNodeDir();
  const env = { ...process.env, npm_config_build_from_source: 'true' };
  if (nodeDir) env.npm_config_nodedir = nodeDir;
  log(`installing the peers in ${paths.benchDir} (native ones from source)`);
  const npm = process.platform === 'win32' ? 'npm.cmd' : 'npm';
  const result = spawnSync(npm, ['ci', '--no-audit', '--no-fund', '--foreground-scripts'], {
    cwd: paths.benchDir,
    env,
    encoding: 'utf8',
  });
  if (result.status !== 0) log(`npm ci failed:\n${result.stdout}\n${result.stderr}`);
  return missingPeers();
}

function compile(compiler, args, output) {
  fs.mkdirSync(paths.buildDir, { recursive: true });
  const result = spawnSync(compiler, [...args, '-o', output], { cwd: paths.benchDir, encoding: 'utf8' });
  return result.status === 0 ? null : `${compiler} ${args.join(' ')}: ${result.stderr || result.error}`;
}

function buildAddon(folder) {
  const buildScript = path.join(paths.modulesDir, 'wv-native-frame', 'build.js');
  const result = spawnSync(process.execPath, [buildScript], { cwd: folder, encoding: 'utf8' });
  return result.status === 0 ? null : `node-gyp in ${folder}:\n${result.stdout}${result.stderr}`;
}

// Names what could not be made, with the reason.
function buildNative() {
  const speech = path.join(paths.modulesDir, 'wv-speech');
  const problems = {};
  const floor = compile('gcc', ['-std=c11', '-O2', '-Wall', '-Wextra', 'native/floor.c'], paths.floorProgram);
  if (floor) problems.floor = floor;
  const urlEncode = compile(
    'g++',
    [
      '-std=c++17',
      '-O2',
      '-Wall',
      '-Wextra',
      `-I${speech}`,
      'native/urlencode/urlencode_bench.cc',
      path.join(speech, 'lib/cpp/stringutil/stringutil.cc'),
      '-lcurl',
    ],
    paths.urlEncodeProgram
  );
  if (urlEncode) problems.urlEncode = urlEncode;
  for (const [key, folder] of [
    ['tsfn', 'native/tsfn'],
    ['logger', 'native/logger'],
  ]) {
    const problem = buildAddon(path.join(paths.benchDir, folder));
    if (problem) problems[key] = problem;
  }
  return problems;
}

module.exports = { installPeers, buildNative, peerVersions, missingPeers };
