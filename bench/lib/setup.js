'use strict';

// Makes everything the benchmark runs: the peers from npm (native ones built
// from source against the running Node's headers), the C floor and the
// UrlEncode comparison (gcc), and the two line-delivery addons (node-gyp).
// Each piece that cannot be made is named with the reason, and its rows say
// so; what the machine lacks for it is named as the Debian package to install.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { whyNot } = require('./needs');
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

function readVersion(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8')).version;
  } catch {
    return null;
  }
}

let lock;
function lockedVersion(name) {
  lock ??= JSON.parse(fs.readFileSync(path.join(paths.benchDir, 'package-lock.json'), 'utf8'));
  return lock.packages[`node_modules/${name}`].version;
}

function installed(name) {
  return readVersion(path.join(peerDir(name), 'package.json')) === lockedVersion(name);
}

function addonBuilt(name) {
  const addon = kPeerAddons[name];
  return addon === undefined || fs.existsSync(path.join(peerDir(name), addon));
}

// Why a peer cannot be used, or null when it can.
function peerProblem(name) {
  if (!installed(name)) return `npm peer ${name}@${lockedVersion(name)} is not installed in bench/node_modules`;
  if (addonBuilt(name)) return null;
  return whyNot(name) || `${name}'s addon was not built (${kPeerAddons[name]})`;
}

function peerVersions() {
  return Object.fromEntries(kPeers.map((name) => [name, readVersion(path.join(peerDir(name), 'package.json'))]));
}

const firstLine = (text) => String(text).trim().split('\n')[0];

function buildAddon(folder) {
  const buildScript = path.join(paths.modulesDir, 'wv-native-frame', 'build.js');
  const result = spawnSync(process.execPath, [buildScript], { cwd: folder, encoding: 'utf8' });
  if (result.status === 0) return null;
  return {
    reason: `node-gyp failed in ${path.relative(paths.rootDir, folder)} (its output is in the log)`,
    output: `${result.stdout}${result.stderr}`,
  };
}

// The peers' JavaScript comes from `npm ci --ignore-scripts`, and each native
// peer is then built here with node-gyp against the running Node's headers.
// Their own install scripts would download: node-gyp Node's headers, and
// drivelist's prebuild-install a binary. And npm ci is all or nothing: one
// peer that cannot build (native-keymap without libx11-dev) would leave none
// of them, node-addon-api and so the ThreadSafeFunction module included.
// --prefer-offline takes what the npm cache has and fetches the rest.
function installPeers(log) {
  const problems = {};
  if (!kPeers.every(installed)) {
    log(`installing the peers in ${paths.benchDir}`);
    const npm = process.platform === 'win32' ? 'npm.cmd' : 'npm';
    const result = spawnSync(npm, ['ci', '--ignore-scripts', '--prefer-offline', '--no-audit', '--no-fund'], {
      cwd: paths.benchDir,
      encoding: 'utf8',
    });
    if (result.status !== 0) {
      log(`npm ci failed:\n${result.stdout}\n${result.stderr || result.error}`);
      const npmError = (result.stderr || '').split('\n').find((line) => line.startsWith('npm error'));
      problems.install = `npm ci in bench/ failed: ${npmError || firstLine(result.stderr || result.error)}`;
    }
  }
  for (const name of Object.keys(kPeerAddons)) {
    if (!installed(name) || addonBuilt(name) || whyNot(name)) continue;
    log(`building ${name} from source`);
    const failure = buildAddon(peerDir(name));
    if (failure) log(`${failure.reason}:\n${failure.output}`);
  }
  for (const name of kPeers) {
    const problem = peerProblem(name);
    if (problem) problems[name] = problem;
  }
  return problems;
}

function compile(compiler, args, output) {
  fs.mkdirSync(paths.buildDir, { recursive: true });
  const result = spawnSync(compiler, [...args, '-o', output], { cwd: paths.benchDir, encoding: 'utf8' });
  if (result.status === 0) return null;
  const diagnostics = result.stderr || String(result.error);
  const error = diagnostics.split('\n').find((line) => /error/i.test(line)) || firstLine(diagnostics);
  return { reason: `${compiler} failed: ${error.trim()}`, output: `${compiler} ${args.join(' ')}:\n${diagnostics}` };
}

// nan and the frame come from the root's npm ci.
function rootPackageProblem(name, folder) {
  try {
    require.resolve(`${name}/package.json`, { paths: [folder] });
    return null;
  } catch {
    return { reason: `${name} not found from ${path.relative(paths.rootDir, folder)} (npm ci at the root)` };
  }
}

// Names what could not be made, with the reason; the compilers' and
// node-gyp's output goes to the log.
function buildNative(log) {
  const speech = path.join(paths.modulesDir, 'wv-speech');
  const tsfn = path.join(paths.benchDir, 'native/tsfn');
  const logger = path.join(paths.benchDir, 'native/logger');
  const pieces = {
    floor: () => compile('gcc', ['-std=c11', '-O2', '-Wall', '-Wextra', 'native/floor.c'], paths.floorProgram),
    passFloor: () =>
      compile('gcc', ['-std=c11', '-O2', '-Wall', '-Wextra', '-pthread', 'native/pass_floor.c'], paths.passFloorProgram),
    urlEncode: () =>
      compile(
        'g++',
        [
          '-std=c++20',
          '-O2',
          '-Wall',
          '-Wextra',
          `-I${speech}`,
          'native/urlencode/urlencode_bench.cc',
          path.join(speech, 'lib/cpp/stringutil/stringutil.cc'),
          '-lcurl',
        ],
        paths.urlEncodeProgram
      ),
    // The drive reader's own query units and its helper, from its sources.
    queryStart: () => {
      const reader = path.join(paths.modulesDir, 'wv-drive-reader');
      const drives = path.join(reader, 'src', 'linux');
      // Both ends use the frame's descriptor owner and include the module's
      // headers from its folder.
      const frame = `-I${path.join(paths.modulesDir, 'wv-native-frame', 'include')}`;
      const cxx = ['-std=c++20', '-O2', '-Wall', '-Wextra', frame, `-I${reader}`];
      return (
        compile('g++', [...cxx, path.join(drives, 'statfs_query_main.cc')], paths.queryHelperProgram) ||
        compile(
          'g++',
          [
            ...cxx,
            'native/query_start/query_start_bench.cc',
            ...['filesystem_query.cc', 'query_helper.cc'].map((file) => path.join(drives, file)),
            '-ldl',
            '-pthread',
          ],
          paths.queryStartProgram
        )
      );
    },
    tsfn: () => {
      const peer = peerProblem('node-addon-api');
      return peer ? { reason: peer } : buildAddon(tsfn);
    },
    logger: () => rootPackageProblem('nan', logger) || rootPackageProblem('wv-native-frame', logger) || buildAddon(logger),
  };
  const problems = {};
  for (const [piece, make] of Object.entries(pieces)) {
    const missing = whyNot(piece);
    const failure = missing ? { reason: missing } : make();
    if (!failure) continue;
    log(`cannot build ${piece}: ${failure.reason}${failure.output ? `\n${failure.output}` : ''}`);
    problems[piece] = failure.reason;
  }
  return problems;
}

module.exports = { installPeers, buildNative, peerVersions, peerProblem };
