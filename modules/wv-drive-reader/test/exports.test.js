'use strict';

// What each build installs on its exports object.
const test = require('node:test');
const assert = require('node:assert/strict');
const { scriptedAddon } = require('./fixtures/scripted');

test('the production build exports exactly readDrives', () => {
  const addon = require('..');
  assert.deepEqual(Object.keys(addon), ['readDrives']);
  assert.equal(typeof addon.readDrives, 'function');
  assert.equal(addon.readDrives.name, 'readDrives');
});

test('the scripted build adds only the scripted seam', () => {
  const addon = scriptedAddon();
  assert.deepEqual(Object.keys(addon), ['readDrives', 'scripted']);
  assert.deepEqual(Object.keys(addon.scripted), ['load', 'calls']);
});
