'use strict';

// The production build as the client loads it.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const speech = require('..');

const METHOD_TABLE = ['attachLogger', 'init', 'deInit', 'getVoices', 'speak', 'cancel', 'isSpeaking'];

function nextTurns() {
  return new Promise((resolve) => setImmediate(() => setTimeout(resolve, 20)));
}

test('the production build exports exactly the seven functions, in table order, each named as installed', () => {
  assert.deepEqual(Object.keys(speech), METHOD_TABLE);
  for (const [name, fn] of Object.entries(speech)) {
    assert.equal(typeof fn, 'function');
    assert.equal(fn.name, name);
  }
});

test('getVoices returns a new empty array on each call, whatever it is given', () => {
  const first = speech.getVoices();
  const second = speech.getVoices(1, 'x', {});
  assert.deepEqual(first, []);
  assert.ok(Array.isArray(second) && second.length === 0);
  assert.notEqual(first, second);
});

test('speak takes its request, returns undefined and never calls the function; nothing is speaking', async () => {
  let called = false;
  assert.equal(speech.isSpeaking(), false);
  assert.equal(speech.speak('Hello', 1, 'en-US', () => (called = true), 0), undefined);
  assert.equal(speech.isSpeaking(), false);
  assert.equal(speech.isSpeaking('ignored'), false);
  await nextTurns();
  assert.equal(called, false);
});

test('speak tests its arguments in the production build too', () => {
  assert.throws(() => speech.speak('a', 1, 'b', () => {}), {
    name: 'TypeError',
    message: 'Expected fifth argument to be integer',
  });
  assert.throws(() => speech.speak('a', 1, 'b'), { name: 'TypeError', message: 'Wrong number of arguments' });
});

test('init, deInit and cancel return undefined with any arguments, in any order, any number of times', () => {
  const calls = [speech.deInit, speech.cancel, speech.init, speech.init, speech.cancel, speech.deInit, speech.deInit];
  for (const fn of calls) {
    assert.equal(fn(), undefined);
    assert.equal(fn(1, 'two', null, () => {}), undefined);
  }
  assert.deepEqual(speech.getVoices(), []);
  assert.equal(speech.isSpeaking(), false);
});

test('the string utilities and the logger are exported from the built module for other native code', (t) => {
  const file = path.join(__dirname, '..', 'build', 'Release', 'wv_speech.node');
  const nm = spawnSync('nm', ['-D', '--defined-only', '-C', file], { encoding: 'utf8' });
  if (nm.error) {
    t.skip(`nm is not available (${nm.error.code}); binutils provides it`);
    return;
  }
  assert.equal(nm.status, 0, nm.stderr);
  const exported = nm.stdout
    .split('\n')
    .filter((line) => / T /.test(line))
    .map((line) => line.replace(/^\S+ T /, ''));
  for (const symbol of [
    'stringutil::ToWstring(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)',
    'stringutil::ToString(std::__cxx11::basic_string<wchar_t, std::char_traits<wchar_t>, std::allocator<wchar_t> > const&)',
    'stringutil::UrlEncode(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)',
    'logger::Log(int, char const*)',
    'logger::Initialized()',
  ]) {
    assert.ok(exported.includes(symbol), `${symbol} is not exported`);
  }
});
