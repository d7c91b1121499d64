'use strict';

// The macOS adapter is never run here; it is type-checked against GNUstep's
// Foundation and the declarations in mac-sdk/, with warnings as errors.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const moduleDir = path.join(__dirname, '..');
const gnustep = '/usr/include/GNUstep';

function objcRuntimeHeaders() {
  const gcc = spawnSync('gcc', ['-print-file-name=include'], { encoding: 'utf8' });
  const dir = gcc.status === 0 ? gcc.stdout.trim() : '';
  return dir && fs.existsSync(path.join(dir, 'objc', 'objc.h')) ? dir : null;
}

function missing() {
  if (spawnSync('clang++', ['--version']).status !== 0) return 'clang++ is not installed';
  if (!fs.existsSync(path.join(gnustep, 'Foundation', 'Foundation.h'))) {
    return 'GNUstep Foundation headers are not installed (libgnustep-base-dev)';
  }
  if (!objcRuntimeHeaders()) return "gcc's Objective-C runtime headers are not installed";
  return false;
}

test('src/elevated_mac.mm type-checks as Objective-C++17 without warnings', { skip: missing() }, () => {
  const sdk = path.join(__dirname, 'mac-sdk');
  const args = [
    '-fsyntax-only', '-x', 'objective-c++', '-std=c++17', '-Wall', '-Wextra', '-Werror',
    '-fobjc-runtime=gnustep-2.0', '-fobjc-exceptions', '-fconstant-string-class=NSConstantString',
    '-DGNUSTEP', '-DGNUSTEP_BASE_LIBRARY=1', '-DGNU_RUNTIME=1',
    '-isystem', gnustep, '-isystem', objcRuntimeHeaders(),
    '-I', sdk, '-include', path.join(sdk, 'foundation-additions.h'),
    path.join(moduleDir, 'src', 'elevated_mac.mm'),
  ];
  const check = spawnSync('clang++', args, { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stderr);
});
