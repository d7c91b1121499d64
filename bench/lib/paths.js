'use strict';

// Where the benchmark's own builds, the modules and the results live.
const path = require('node:path');

const benchDir = path.join(__dirname, '..');
const rootDir = path.join(benchDir, '..');
const buildDir = path.join(benchDir, 'build');

module.exports = {
  benchDir,
  rootDir,
  buildDir,
  modulesDir: path.join(rootDir, 'modules'),
  resultsDir: path.join(benchDir, 'results'),
  floorProgram: path.join(buildDir, 'floor'),
  urlEncodeProgram: path.join(buildDir, 'urlencode_bench'),
  tsfnAddon: path.join(benchDir, 'native', 'tsfn', 'build', 'Release', 'tsfn_lines.node'),
  loggerAddon: path.join(benchDir, 'native', 'logger', 'build', 'Release', 'logger_lines.node'),
};
