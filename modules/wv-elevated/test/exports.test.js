'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { loadAddon } = require('wv-native-frame');

const METHODS = ['isElevated', 'runElevated', 'isScreenCaptureAllowed'];

test('the production build exports exactly its three functions, in order, each named as installed', () => {
  const elevated = require('..');
  assert.deepEqual(Object.keys(elevated), METHODS);
  for (const [name, fn] of Object.entries(elevated)) {
    assert.equal(typeof fn, 'function');
    assert.equal(fn.name, name);
  }
});

test('the test build has the same functions plus the scripted platform', () => {
  const scripted = loadAddon(path.join(__dirname, '..'), 'wv_elevated_scripted');
  assert.deepEqual(Object.keys(scripted), [...METHODS, 'scripted']);
  assert.deepEqual(Object.keys(scripted.scripted), ['load', 'calls', 'runs']);
});
