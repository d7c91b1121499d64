'use strict';

// The promise entry's init() over the test builds: the binding's hidden
// whenVoicesIn over the recording backend, the Linux core's notice that a
// start is over (over scripted engines, src/scripted/engine_scripted.cc), and
// the process's life while an init() waits. The real engines' side is in
// promises.test.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { loadAddon } = require('wv-native-frame');
const { runNodeScript } = require('wv-native-frame/testing');
const { speechPromises } = require('../lib/speech-promises');
const { restartScripted } = require('./lib/scripted-engines');

const MODULE = path.join(__dirname, '..');
const linux = process.platform === 'linux';
const LIMIT = { timeout: 20000 };

const VOICES = [
  { name: 'English (America)', lang: 'en-US', voiceURI: 'espeak-ng:gmw/en-US', engineId: 'gmw/en-US' },
  { name: 'German', lang: 'de', voiceURI: 'espeak-ng:gmw/de', engineId: 'gmw/de' },
];
const LISTED = VOICES.map(({ name, lang, voiceURI }, registerIndex) => ({ name, lang, voiceURI, localService: true, registerIndex }));

// What an application sees of a settled promise.
const outcome = (promise) =>
  promise.then(
    (voices) => ({ voices }),
    (error) => ({ code: error.code, name: error.name, isError: error instanceof Error, event: error.event }),
  );
const rejected = (code) => ({
  code,
  name: 'SpeechError',
  isError: true,
  event: { type: 'error', charIndex: 0, charLength: 0, elapsedTime: 0, name: '', error: code },
});

test('the binding: whenVoicesIn is on the exports, hidden from their keys, tests its argument and hands the backend the function', () => {
  const addon = loadAddon(MODULE, 'wv_speech_scripted');
  const { scripted } = addon;
  assert.equal(Object.keys(addon).includes('whenVoicesIn'), false);
  assert.equal(addon.whenVoicesIn.name, 'whenVoicesIn');
  assert.equal(Object.getOwnPropertyDescriptor(addon, 'whenVoicesIn').enumerable, false);
  for (const [args, message] of [[[], 'Wrong number of arguments'], [['f'], 'Expected first argument to be function']]) {
    scripted.load({});
    assert.throws(() => addon.whenVoicesIn(...args), { name: 'TypeError', message });
    assert.deepEqual(scripted.calls(), []);
  }
  scripted.load({});
  const waiter = () => {};
  assert.equal(addon.whenVoicesIn(waiter, 'extra'), undefined);
  assert.deepEqual(scripted.calls(), ['whenVoicesIn']);
  assert.deepEqual(scripted.voicesWaiters(), [waiter]);
});

test('the promise entry: init() calls init, then waits; "" resolves with getVoices(), a code rejects with a SpeechError', async () => {
  const addon = loadAddon(MODULE, 'wv_speech_scripted');
  const { scripted } = addon;
  const { init } = speechPromises(addon);
  const voices = LISTED.map((voice) => ({ ...voice, localService: false }));
  for (const [answer, expected] of [['', { voices }], ['synthesis-unavailable', rejected('synthesis-unavailable')], ['canceled', rejected('canceled')]]) {
    scripted.load({ voices });
    const pending = outcome(init());
    assert.deepEqual(scripted.calls(), ['init', 'whenVoicesIn']);
    scripted.voicesWaiters()[0](answer);
    assert.deepEqual(await pending, expected, answer);
  }
});

test('the macOS backend: whenVoicesIn answers at once with "", and init() resolves with []', { skip: !linux && 'the test build of the macOS backend is built on Linux' }, async () => {
  const addon = loadAddon(MODULE, 'wv_speech_null');
  const answers = [];
  addon.whenVoicesIn((answer) => answers.push(answer));
  assert.deepEqual(answers, ['']);
  assert.deepEqual(await speechPromises(addon).init(), []);
});

// The Linux core, one per process: the tests below run in order, each with an
// engine of its own.
const speech = linux ? loadAddon(MODULE, 'wv_speech_linux_scripted') : null;
const scripted = speech?.scripted;
const { init } = linux ? speechPromises(speech) : {};

const until = async (condition) => {
  while (!condition()) await new Promise((resolve) => setTimeout(resolve, 2));
};

const restart = (script, env = undefined) => restartScripted(speech, script, env);

const espeak = (engine = {}) => ({ engines: { 'espeak-ng': { voices: VOICES, ...engine } } });

// Every event of one speak call, by type and error.
function say(text) {
  const events = [];
  speech.speak(text, -1, '', ({ type, error }) => events.push(error ? `${type} ${error}` : type), 0);
  return events;
}

const engineCalls = () => scripted.calls().map(({ call }) => call.split(' voice=')[0]);

// Utterances queued before init(), the first of which never ends by itself:
// init() resolves once the voices are in, ahead of their events.
const queuedCases = [
  { name: 'a slow voice list', engine: { voicesDelayMs: 700 }, voices: LISTED },
  { name: 'an engine that lists no voices', engine: { voices: [] }, voices: [] },
];

for (const { name, engine, voices } of queuedCases) {
  test(`utterances queued before init(), with ${name}: init() resolves with getVoices() while they wait or speak`, { skip: !linux, ...LIMIT }, async () => {
    await restart(espeak({ ...engine, texts: { held: { end: 'hang' } } }));
    speech.init();
    const held = say('held');
    const queued = say('queued');
    assert.deepEqual(await init(), voices);
    assert.deepEqual(speech.getVoices(), voices);
    assert.ok(!held.some((event) => event.startsWith('end') || event.startsWith('error')), held.join());
    assert.deepEqual(queued, []);
    speech.cancel();
    await until(() => queued.length > 0);
    assert.match(held.at(-1), /^error (interrupted|canceled)$/);
    assert.deepEqual(queued, ['error canceled']);
  });
}

test('init() twice: both wait for one start and resolve with its voices; once it is over, another resolves at once', { skip: !linux, ...LIMIT }, async () => {
  await restart(espeak({ voicesDelayMs: 700 }));
  const [first, second] = await Promise.all([init(), init()]);
  assert.deepEqual([first, second], [LISTED, LISTED]);
  assert.notEqual(first, second);
  const held = say('a b c d e f g h');
  assert.deepEqual(await init(), LISTED);
  assert.ok(!held.includes('end'), 'resolved at once, not after the utterance');
  assert.deepEqual(engineCalls().filter((call) => call.startsWith('start ') || call === 'voices'), ['start espeak-ng', 'voices']);
});

const noEngineCases = [
  { why: 'WV_SPEECH_ENGINE=none', script: espeak(), env: 'none' },
  { why: 'every engine fails its start', script: { engines: { 'espeak-ng': { error: 'missing' }, 'speech-dispatcher': { error: 'no daemon' } } } },
  { why: 'a slow failing start', script: { engines: { 'espeak-ng': { error: 'missing', startDelayMs: 700 } } }, env: 'espeak-ng' },
];

for (const { why, script, env } of noEngineCases) {
  test(`no engine (${why}): init() rejects with "synthesis-unavailable", again on a second init()`, { skip: !linux, ...LIMIT }, async () => {
    await restart(script, env);
    assert.deepEqual(await outcome(init()), rejected('synthesis-unavailable'));
    assert.deepEqual(await outcome(init()), rejected('synthesis-unavailable'));
    assert.deepEqual(speech.getVoices(), []);
  });
}

test('deInit() while init() waits: it rejects with "canceled" before the engine\'s start is over; init() afterwards resolves', { skip: !linux, ...LIMIT }, async () => {
  await restart(espeak({ startDelayMs: 700 }));
  const pending = outcome(init());
  speech.deInit();
  assert.deepEqual(await pending, rejected('canceled'));
  assert.deepEqual(engineCalls(), ['start espeak-ng'], 'settled while the engine was still starting');
  assert.deepEqual(await init(), LISTED);
});

test('deInit() right after the voices came in, before init() has heard of it: "canceled", not an empty list', { skip: !linux, ...LIMIT }, async () => {
  await restart(espeak({ voicesDelayMs: 600 }));
  const pending = outcome(init());
  // Waiting on this turn, so that the notice of the voices cannot be
  // delivered before the deInit.
  const pause = new Int32Array(new SharedArrayBuffer(4));
  while (speech.getVoices().length === 0) Atomics.wait(pause, 0, 0, 5);
  speech.deInit();
  assert.deepEqual(await pending, rejected('canceled'));
});

test('cancel() while init() waits stops speech only: init() still resolves with the voices', { skip: !linux, ...LIMIT }, async () => {
  await restart(espeak({ voicesDelayMs: 700 }));
  const pending = init();
  const queued = say('queued');
  speech.cancel();
  assert.deepEqual(await pending, LISTED);
  assert.deepEqual(queued, ['error canceled']);
});

const FIXTURE = path.join(__dirname, 'fixtures', 'linux-speech-child.js');

const childCases = [
  { name: 'init-pending', expected: ['init resolved 1'], why: 'a pending init() keeps the process alive until the voices are in, then it ends by itself' },
  { name: 'init-canceled', expected: ['init rejected canceled'], why: 'a deInit() during a slow start settles it, and the start still under way does not keep the process alive' },
];

for (const { name, expected, why } of childCases) {
  test(`a process of its own (${name}): ${why}`, { skip: !linux, ...LIMIT }, () => {
    const { stdout } = runNodeScript(FIXTURE, [name], { timeoutMs: 15000 });
    const lines = stdout.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
    assert.deepEqual(lines.map(({ label, type, error }) => `${label} ${type}${error ? ` ${error}` : ''}`), expected);
  });
}

test('a worker that called init() and nothing else ends: its engine is stopped, and the speaker thread ends', { skip: !linux, ...LIMIT }, () => {
  const { stdout } = runNodeScript(path.join(__dirname, 'fixtures', 'worker-init.js'), [], { timeoutMs: 15000 });
  assert.deepEqual(JSON.parse(stdout), { started: 1, left: 0 });
});
