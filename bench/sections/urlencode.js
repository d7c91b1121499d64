'use strict';

// stringutil::UrlEncode next to curl_easy_escape: the comparison program
// built from bench/native/urlencode does the work, away from Node.
const { spawnSync } = require('node:child_process');
const { rounds } = require('../lib/mode');
const paths = require('../lib/paths');
const { runSection } = require('../lib/section');

async function run() {
  const megabytes = 4;
  const repeats = rounds(11);
  const result = spawnSync(paths.urlEncodeProgram, [String(megabytes), String(repeats)], {
    encoding: 'utf8',
    timeout: 120000,
  });
  if (result.status !== 0) {
    return { error: `${paths.urlEncodeProgram}: ${result.error || result.stderr || result.status}` };
  }
  return JSON.parse(result.stdout);
}

runSection(run);
