'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');

const userDefaults = require('..');

test('the production build exports exactly its two functions, each named as installed', () => {
  assert.deepEqual(Object.keys(userDefaults), ['getUserDefaults', 'delete']);
  for (const [name, fn] of Object.entries(userDefaults)) {
    assert.equal(typeof fn, 'function');
    assert.equal(fn.name, name);
  }
});
