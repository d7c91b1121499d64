'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { loadAddon } = require('wv-native-frame');

const lang = require('..');
const scriptedBuild = loadAddon(path.join(__dirname, '..'), 'wv_lang_scripted');

test('the production build exports exactly its two functions, each named as installed', () => {
  assert.deepEqual(Object.keys(lang), ['listKeyboardLanguages', 'setKeyboardLanguage']);
  for (const [name, fn] of Object.entries(lang)) {
    assert.equal(typeof fn, 'function');
    assert.equal(fn.name, name);
  }
});

test('the test build has the same functions plus the scripted seam', () => {
  assert.deepEqual(Object.keys(scriptedBuild), ['listKeyboardLanguages', 'setKeyboardLanguage', 'scripted']);
});
