'use strict';

// The Linux speech backend's core through the JavaScript API, over scripted
// engines (src/scripted/engine_scripted.cc) that report on a script: the engine
// choice, the voice cache and choice, queue order, one terminal event for
// every accepted utterance, cancel, deInit, offsets in UTF-16 units. The
// core is one per process, so the tests run in order, each starting its own
// engine.
const assert = require('node:assert/strict');
const path = require('node:path');
const { loadAddon } = require('wv-native-frame');
const { test, waitUntil, runNodeScript } = require('wv-native-frame/testing');
const { restartScripted } = require('./lib/scripted-engines');

const linux = process.platform === 'linux';
const speech = linux ? loadAddon(path.join(__dirname, '..'), 'wv_speech_linux_scripted') : null;
const scripted = speech?.scripted;

const logged = [];
if (linux) speech.attachLogger((level, text) => logged.push({ level, text }));

const VOICES = [
  { name: 'English (America)', lang: 'en-US', voiceURI: 'espeak-ng:gmw/en-US', engineId: 'gmw/en-US' },
  { name: 'English (Great Britain)', lang: 'en-GB', voiceURI: 'espeak-ng:gmw/en', engineId: 'gmw/en' },
  { name: 'German (Switzerland)', lang: 'de-CH', voiceURI: 'espeak-ng:gmw/de-CH', engineId: 'gmw/de-CH' },
  { name: 'German', lang: 'de', voiceURI: 'espeak-ng:gmw/de', engineId: 'gmw/de' },
  { name: 'Portuguese (Brazil)', lang: 'pt-BR', voiceURI: 'espeak-ng:roa/pt-BR', engineId: 'roa/pt-BR' },
];

const TERMINAL = new Set(['end', 'error']);
// What the core does comes within milliseconds.
const until = (condition, what = 'the engine') =>
  waitUntil(condition, { timeoutMs: 10000, intervalMs: 2, what, seen: () => JSON.stringify({ calls: scripted.calls().slice(-5), logged }) });

// A fresh engine on script, its log from its start.
async function restart(script, env = undefined) {
  await restartScripted(speech, script, env, { seen: () => JSON.stringify({ calls: scripted.calls().slice(-5), logged }) });
  logged.length = 0;
  speech.init();
}

const espeak = (engine = {}) => ({ engines: { 'espeak-ng': { voices: VOICES, ...engine } } });

// Every event of one speak call, `done` once its terminal event is in. The
// scripted engines end an utterance within milliseconds, the slowest here
// within seconds.
const UTTERANCE_MS = 20000;
function say(text, { voice = -1, lang = '', rate = 0, onEvent = () => {} } = {}) {
  const events = [];
  let resolve;
  let timer;
  const done = new Promise((r, reject) => {
    resolve = r;
    timer = setTimeout(() => reject(new Error(`no terminal event within ${UTTERANCE_MS} ms for ${JSON.stringify(text.slice(0, 40))}; events: ${JSON.stringify(events)}`)), UTTERANCE_MS);
  });
  speech.speak(text, voice, lang, (event) => {
    events.push(event);
    if (TERMINAL.has(event.type)) {
      clearTimeout(timer);
      resolve(events);
    }
    onEvent(event);
  }, rate);
  return { events, done };
}

function assertOneTerminalLast(events) {
  assert.equal(events.filter(({ type }) => TERMINAL.has(type)).length, 1, JSON.stringify(events));
  assert.ok(TERMINAL.has(events.at(-1).type));
}

const speakCalls = () => scripted.calls().filter(({ call }) => call.startsWith('speak '));
const settle = () => new Promise((resolve) => setTimeout(resolve, 30));

test('speak before init (and after deInit) ends with "synthesis-unavailable" on a later turn, never inside speak', { skip: !linux }, async () => {
  for (const round of ['before init', 'after deInit']) {
    if (round === 'after deInit') {
      await restart(espeak());
      speech.deInit();
    }
    let inside = true;
    const utterance = say('Hello', { onEvent: () => assert.equal(inside, false, 'called inside speak') });
    inside = false;
    assert.deepEqual(utterance.events, []);
    const events = await utterance.done;
    await settle();
    assert.deepEqual(events, [
      { type: 'error', charIndex: 0, charLength: 0, elapsedTime: 0, name: '', error: 'synthesis-unavailable' },
    ], round);
    assert.equal(speech.isSpeaking(), false);
  }
});

const choiceCases = [
  { env: undefined, engines: ['espeak-ng', 'speech-dispatcher'], started: 'espeak-ng', tried: ['espeak-ng'] },
  { env: '', engines: ['espeak-ng', 'speech-dispatcher'], started: 'espeak-ng', tried: ['espeak-ng'] },
  { env: undefined, engines: ['speech-dispatcher'], started: 'speech-dispatcher', tried: ['espeak-ng', 'speech-dispatcher'] },
  { env: 'speech-dispatcher', engines: ['espeak-ng', 'speech-dispatcher'], started: 'speech-dispatcher', tried: ['speech-dispatcher'] },
  { env: 'espeak-ng', engines: ['speech-dispatcher'], started: null, tried: ['espeak-ng'] },
  { env: 'none', engines: ['espeak-ng', 'speech-dispatcher'], started: null, tried: [] },
  { env: 'espeak', engines: ['espeak-ng'], started: 'espeak-ng', tried: ['espeak-ng'], warns: true },
  { env: undefined, engines: [], started: null, tried: ['espeak-ng', 'speech-dispatcher'] },
];

for (const { env, engines, started, tried, warns } of choiceCases) {
  test(`WV_SPEECH_ENGINE=${env === undefined ? '(unset)' : JSON.stringify(env)} with ${engines.join(' and ') || 'no engine'} available: ${started ?? 'no engine'}`, { skip: !linux }, async () => {
    const script = { engines: {} };
    for (const name of ['espeak-ng', 'speech-dispatcher']) {
      script.engines[name] = engines.includes(name)
        ? { voices: [{ ...VOICES[0], voiceURI: `${name}:en-US` }] }
        : { error: `${name} is not installed` };
    }
    await restart(script, env);
    const starts = scripted.calls().filter(({ call }) => call.startsWith('start ')).map(({ call }) => call.slice(6));
    assert.deepEqual(starts, tried);
    const events = await say('Hello world').done;
    if (started) {
      assert.deepEqual(speech.getVoices().map(({ voiceURI }) => voiceURI), [`${started}:en-US`]);
      assert.equal(events.at(-1).type, 'end');
    } else {
      assert.deepEqual(speech.getVoices(), []);
      assert.deepEqual(events.map(({ type, error }) => `${type} ${error}`), ['error synthesis-unavailable']);
    }
    await until(() => logged.length >= tried.filter((name) => name !== started).length + (warns ? 1 : 0));
    const expectedLines = tried
      .filter((name) => name !== started)
      .map((name) => `(async) wv-speech: ${name} unavailable: ${name} is not installed`);
    if (warns) expectedLines.unshift(`wv-speech: WV_SPEECH_ENGINE=${env} names no engine (espeak-ng, speech-dispatcher, none): the default applies`);
    assert.deepEqual(logged.map(({ text }) => text), expectedLines);
    assert.ok(logged.every(({ level }) => level === 1));
  });
}

test('getVoices answers from the cache: every voice with its position, localService true; [] before init and after deInit', { skip: !linux }, async () => {
  speech.deInit();
  assert.deepEqual(speech.getVoices(), []);
  await restart(espeak());
  const expected = VOICES.map(({ name, lang, voiceURI }, registerIndex) => ({ name, lang, voiceURI, localService: true, registerIndex }));
  for (let i = 0; i < 100; i += 1) assert.deepEqual(speech.getVoices(), expected);
  assert.notEqual(speech.getVoices(), speech.getVoices());
  assert.deepEqual(Object.keys(speech.getVoices()[0]), ['name', 'lang', 'voiceURI', 'localService', 'registerIndex']);
  assert.equal(scripted.calls().filter(({ call }) => call === 'voices').length, 1);
  speech.deInit();
  assert.deepEqual(speech.getVoices(), []);
});

test('init waits a bounded time for a slow voice list; until it is in getVoices is [] and utterances wait in the queue', { skip: !linux }, async () => {
  const started = process.hrtime.bigint();
  await restart(espeak({ voicesDelayMs: 2500 }));
  const waited = Number(process.hrtime.bigint() - started) / 1e6;
  // The bound is 500 ms; the rest is margin for a loaded machine.
  assert.ok(waited < 2000, `init waited ${waited} ms`);
  assert.deepEqual(speech.getVoices(), []);
  const events = await say('queued meanwhile', { lang: 'de' }).done;
  assert.equal(events.at(-1).type, 'end');
  assert.equal(speech.getVoices().length, VOICES.length);
  assert.deepEqual(speakCalls().map(({ call }) => call), ['speak queued meanwhile voice=gmw/de rate=100']);
});

const voiceCases = [
  { voice: 2, lang: 'pt-BR', expected: 'gmw/de-CH', why: 'a registerIndex in the list wins over lang' },
  { voice: 0, lang: '', expected: 'gmw/en-US', why: 'lang "" with a voice: the voice in its own language' },
  { voice: -1, lang: 'en-GB', expected: 'gmw/en', why: 'the exact tag' },
  { voice: 5, lang: 'EN_gb', expected: 'gmw/en', why: 'the exact tag, case and "_" aside; 5 is past the list' },
  { voice: -1, lang: 'de-CH', expected: 'gmw/de-CH', why: 'the exact tag before the bare language' },
  { voice: 2 ** 40, lang: 'de-AT', expected: 'gmw/de', why: 'the primary language, the voice tagged with it alone first' },
  { voice: -1, lang: 'pt', expected: 'roa/pt-BR', why: 'the primary language of a voice\'s tag' },
  { voice: -1, lang: 'en', expected: 'gmw/en-US', why: 'the primary language, the first voice with it' },
  { voice: -7, lang: '', expected: 'default', why: 'no voice and no lang: the engine\'s default' },
  { voice: -1, lang: 'fr-FR', expected: 'language-unavailable', why: 'a lang no voice speaks' },
  { voice: 99, lang: 'x', expected: 'language-unavailable', why: 'a lang no voice speaks, the voice past the list' },
];

test('the voice of an utterance: registerIndex, else the best voice for lang, else the default', { skip: !linux }, async () => {
  await restart(espeak());
  for (const { voice, lang, expected, why } of voiceCases) {
    scripted.load(espeak()); // clears the record; the running engine keeps its script
    const events = await say('Hi', { voice, lang }).done;
    if (expected === 'language-unavailable') {
      assert.deepEqual(events.map(({ type, error }) => `${type} ${error}`), ['error language-unavailable'], why);
      assert.deepEqual(speakCalls(), [], why);
    } else {
      assert.deepEqual(speakCalls().map(({ call }) => call), [`speak Hi voice=${expected} rate=100`], why);
    }
  }
});

test('an engine that lists no voices speaks every lang with its default voice', { skip: !linux }, async () => {
  await restart({ engines: { 'espeak-ng': { voices: [] } } });
  const events = await say('Hi', { voice: 0, lang: 'fr' }).done;
  assert.equal(events.at(-1).type, 'end');
  assert.deepEqual(speakCalls().map(({ call }) => call), ['speak Hi voice=default rate=100']);
});

test('rate: 0 and below mean 100, others are passed on as far as the engine\'s integer reaches', { skip: !linux }, async () => {
  await restart(espeak());
  const rates = [[0, 100], [-5, 100], [1, 1], [250, 250], [2 ** 53, 2147483647]];
  await Promise.all(rates.map(([rate]) => say('r', { voice: 0, rate }).done));
  assert.deepEqual(speakCalls().map(({ call }) => call), rates.map(([, passed]) => `speak r voice=gmw/en-US rate=${passed}`));
});

const offsetTexts = [
  'Read the first question aloud',
  'Grüße aus Köln, señor Núñez',
  '日本語 の 文章 です',
  'Smile 😀 then 👍🏽 and 𝒳 done',
  '  spaced   out  ',
];

for (const text of offsetTexts) {
  test(`boundaries in UTF-16 units: text.slice gives each word of ${JSON.stringify(text)}`, { skip: !linux }, async () => {
    await restart(espeak());
    const events = await say(text, { voice: 0 }).done;
    assert.deepEqual(events.map(({ type }) => type), ['start', ...text.split(' ').filter(Boolean).map(() => 'boundary'), 'end']);
    const words = events.filter(({ type }) => type === 'boundary');
    assert.deepEqual(words.map(({ charIndex, charLength }) => text.slice(charIndex, charIndex + charLength)), text.split(' ').filter(Boolean));
    assert.ok(words.every(({ name }) => name === 'word'));
    assert.deepEqual({ ...events.at(-1), elapsedTime: 0 }, { type: 'end', charIndex: text.length, charLength: 0, elapsedTime: 0, name: '', error: '' });
    assert.equal(events[0].elapsedTime, 0);
    const times = events.map(({ elapsedTime }) => elapsedTime);
    assert.deepEqual([...times].sort((a, b) => a - b), times, 'elapsedTime never goes back');
    assert.ok(times.at(-1) > 0);
  });
}

const rawBoundaryCases = [
  { text: 'é日x', boundary: ['word', 1, 1], expected: 'é', why: 'starting and ending inside a character: the whole character' },
  { text: 'ü!', boundary: ['word', 1, 0], expected: 'ü', why: 'an empty range inside a character: the character' },
  { text: 'é日y', boundary: ['word', 3, 1], expected: '日', why: 'the first byte of a CJK character' },
  { text: 'a😀b', boundary: ['word', 2, 1], expected: '😀', why: 'inside an astral character: its surrogate pair' },
  { text: 'a😀c', boundary: ['word', 5, 1], expected: 'c', why: 'after an astral character' },
  { text: 'a\uD800b', boundary: ['word', 2, 1], expected: '\uD800', why: 'inside an unpaired surrogate, given to the engine as U+FFFD: the surrogate' },
  { text: 'c\uDC00d', boundary: ['word', 4, 1], expected: 'd', why: 'after an unpaired surrogate' },
  { text: 'ab', boundary: ['word', 40, 3], expected: '', index: 2, why: 'past the end: an empty range at the end' },
  { text: 'cd', boundary: ['word', 1, 1000], expected: 'd', why: 'a length past the end is cut there' },
  { text: 'Two words. Two more.', boundary: ['sentence', 0, 10], expected: 'Two words.', why: 'a sentence' },
];

test('boundary offsets inside a character or past the text are moved to whole characters', { skip: !linux }, async () => {
  const texts = Object.fromEntries(rawBoundaryCases.map(({ text, boundary }) => [text, { boundaries: [boundary] }]));
  await restart(espeak({ texts }));
  for (const { text, boundary, expected, index, why } of rawBoundaryCases) {
    const events = await say(text).done;
    const [event] = events.filter(({ type }) => type === 'boundary');
    assert.equal(text.slice(event.charIndex, event.charIndex + event.charLength), expected, why);
    assert.equal(event.name, boundary[0]);
    if (index !== undefined) assert.equal(event.charIndex, index, why);
  }
  assert.deepEqual(speakCalls().map(({ call }) => call.split(' voice=')[0]), rawBoundaryCases.map(({ text }) => `speak ${text.toWellFormed()}`));
});

test('utterances are spoken in order, one after the other, and speak returns at once', { skip: !linux }, async () => {
  await restart(espeak({ wordMs: 5 }));
  const order = [];
  const texts = ['first one', 'second one', 'third'];
  const utterances = texts.map((text) => say(text, { onEvent: ({ type }) => order.push(`${text}: ${type}`) }));
  assert.deepEqual(order, []);
  await Promise.all(utterances.map(({ done }) => done));
  const expected = texts.flatMap((text) => [`${text}: start`, ...text.split(' ').map(() => `${text}: boundary`), `${text}: end`]);
  assert.deepEqual(order, expected);
  assert.deepEqual(speakCalls().map(({ call }) => call.split(' voice=')[0]), texts.map((text) => `speak ${text}`));
});

test('empty text gives "start" then "end" without reaching the engine, in its place in the queue', { skip: !linux }, async () => {
  await restart(espeak());
  const order = [];
  const texts = ['before', '', 'after'];
  const utterances = texts.map((text) => say(text, { onEvent: ({ type }) => order.push(`${text}|${type}`) }));
  const [, empty] = await Promise.all(utterances.map(({ done }) => done));
  assert.deepEqual(empty, [
    { type: 'start', charIndex: 0, charLength: 0, elapsedTime: 0, name: '', error: '' },
    { type: 'end', charIndex: 0, charLength: 0, elapsedTime: 0, name: '', error: '' },
  ]);
  assert.deepEqual(order.filter((line) => !line.includes('boundary')), ['before|start', 'before|end', '|start', '|end', 'after|start', 'after|end']);
  assert.deepEqual(speakCalls().map(({ call }) => call.split(' voice=')[0]), ['speak before', 'speak after']);
});

test('text over 32,767 UTF-16 units as given ends with "text-too-long"; 32,767 is spoken', { skip: !linux }, async () => {
  await restart(espeak({ wordMs: 0 }));
  const longest = 'a'.repeat(32767);
  const astral = `${'😀'.repeat(16383)}ab`; // 32,768 units in 16,385 characters
  const hiddenByNul = `x\u0000${longest}`;
  const [spoken, cutAtNul, ...refused] = await Promise.all(
    [longest, `x\u0000${'a'.repeat(32765)}`, `${longest}b`, astral, hiddenByNul].map((text) => say(text).done),
  );
  assert.deepEqual([spoken, cutAtNul].map((events) => `${events.at(-1).type} ${events.at(-1).charIndex}`), ['end 32767', 'end 1']);
  for (const events of refused) {
    assert.deepEqual(events.map(({ type, error }) => `${type} ${error}`), ['error text-too-long']);
  }
  assert.deepEqual(speakCalls().map(({ call }) => call.split(' voice=')[0].length), [`speak ${longest}`.length, 'speak x'.length]);
});

test('cancel: the utterance being spoken is interrupted, the queued ones canceled in order, and the engine is told', { skip: !linux }, async () => {
  await restart(espeak({ texts: { 'long one': { end: 'hang' } } }));
  const order = [];
  const record = (label) => ({ type, error, charIndex }) => order.push(`${label} ${type}${error ? ` ${error}` : ''}${type === 'error' ? ` at ${charIndex}` : ''}`);
  const current = say('long one', { onEvent: record('current') });
  const queued = ['q1', 'q2', 'q3'].map((label) => say(label, { onEvent: record(label) }));
  await until(() => order.filter((line) => line === 'current boundary').length === 2);
  assert.equal(speech.isSpeaking(), true);
  speech.cancel();
  assert.equal(speech.isSpeaking(), false, 'false as soon as cancel returns');
  await Promise.all([current, ...queued].map(({ done }) => done));
  assert.deepEqual(order, [
    'current start', 'current boundary', 'current boundary',
    'current error interrupted at 5', 'q1 error canceled at 0', 'q2 error canceled at 0', 'q3 error canceled at 0',
  ]);
  assert.ok(scripted.calls().some(({ call, thread }) => call === 'interrupt' && thread === 0));
  // The engine's Speak has returned: the next utterance is spoken.
  const next = await say('next').done;
  assert.deepEqual(next.map(({ type }) => type), ['start', 'boundary', 'end']);
  assert.deepEqual(speakCalls().map(({ call }) => call.split(' voice=')[0]), ['speak long one', 'speak next']);
});

test('cancel with nothing spoken or queued, and before init, does nothing', { skip: !linux }, async () => {
  await restart(espeak());
  speech.cancel();
  speech.deInit();
  speech.cancel();
  assert.equal(speech.isSpeaking(), false);
  assert.ok(!scripted.calls().some(({ call }) => call === 'interrupt'));
});

test('1,000 queued utterances, then cancel: one interrupted, 999 canceled in order, each ended once', { skip: !linux }, async () => {
  await restart(espeak({ texts: { u0: { end: 'hang' } } }));
  const ended = [];
  const utterances = Array.from({ length: 1000 }, (_, i) => say(`u${i}`, {
    onEvent: ({ type, error }) => TERMINAL.has(type) && ended.push(`u${i} ${error}`),
  }));
  await until(() => utterances[0].events.length > 0);
  speech.cancel();
  await Promise.all(utterances.map(({ done }) => done));
  await settle();
  assert.deepEqual(ended, ['u0 interrupted', ...Array.from({ length: 999 }, (_, i) => `u${i + 1} canceled`)]);
  for (const { events } of utterances) assertOneTerminalLast(events);
  assert.equal(speakCalls().length, 1);
});

test('deInit while speaking: every utterance ends, the engine is destroyed on its thread, and init again works', { skip: !linux }, async () => {
  await restart(espeak({ texts: { 'held': { end: 'hang' } } }));
  const current = say('held');
  const queued = say('waiting');
  await until(() => current.events.length === 2);
  speech.deInit();
  assert.equal(speech.isSpeaking(), false);
  assert.deepEqual((await current.done).map(({ type, error }) => `${type} ${error}`), ['start ', 'boundary ', 'error interrupted']);
  assert.deepEqual((await queued.done).map(({ type, error }) => `${type} ${error}`), ['error canceled']);
  await until(() => scripted.calls().some(({ call }) => call === 'destroy'));
  const engineThread = scripted.calls()[0].thread;
  assert.deepEqual(scripted.calls().filter(({ call }) => call !== 'interrupt').map(({ call, thread }) => `${call} ${thread === engineThread}`), [
    'start espeak-ng true', 'voices true', 'speak held voice=default rate=100 true', 'destroy true',
  ]);
  assert.deepEqual(speech.getVoices(), []);
  speech.init();
  assert.equal(speech.getVoices().length, VOICES.length);
  assert.equal((await say('again').done).at(-1).type, 'end');
});

test('every engine call but interrupt is made on one speaker thread, not the JavaScript thread; reports from another thread arrive too', { skip: !linux }, async () => {
  for (const reportThread of [false, true]) {
    await restart(espeak({ reportThread }));
    const events = await say('from a thread', { voice: 1 }).done;
    assert.deepEqual(events.map(({ type }) => type), ['start', 'boundary', 'boundary', 'boundary', 'end']);
    const threads = new Set(scripted.calls().map(({ thread }) => thread));
    assert.equal(threads.size, 1);
    assert.ok(!threads.has(0));
  }
});

const faultCases = [
  { plan: { end: 'audio-hardware' }, expected: ['start', 'boundary', 'error audio-hardware'], log: null },
  { plan: { end: 'synthesis-failed', started: false, boundaries: [] }, expected: ['error synthesis-failed'], log: null },
  { plan: { end: 'kaputt' }, expected: ['start', 'boundary', 'error synthesis-failed'], log: 'espeak-ng: failed with "kaputt"' },
  { plan: { end: 'silent' }, expected: ['start', 'boundary', 'error synthesis-failed'], log: 'espeak-ng: an utterance ended with neither an end nor an error' },
  { plan: { after: true }, expected: ['start', 'boundary', 'end'], log: null },
  { plan: { started: false }, expected: ['start', 'boundary', 'end'], log: null },
];

for (const { plan, expected, log } of faultCases) {
  test(`an engine that reports ${JSON.stringify(plan)}: ${expected.join(', ')}, one terminal event`, { skip: !linux }, async () => {
    await restart(espeak({ texts: { fault: plan } }));
    const events = await say('fault').done;
    await settle();
    assert.deepEqual(events.map(({ type, error }) => (error ? `${type} ${error}` : type)), expected);
    assertOneTerminalLast(events);
    await until(() => logged.length >= (log ? 1 : 0));
    assert.deepEqual(logged.map(({ text }) => text), log ? [`(async) wv-speech: ${log}`] : []);
    assert.equal((await say('afterwards').done).at(-1).type, 'end', 'the queue goes on');
  });
}

test('isSpeaking: false while idle and queued, true from the start until the end is decided', { skip: !linux }, async () => {
  await restart(espeak({ wordMs: 20, texts: { held: { end: 'hang' } } }));
  assert.equal(speech.isSpeaking(), false);
  const seen = [];
  const held = say('held', { onEvent: ({ type }) => seen.push(`${type} ${speech.isSpeaking()}`) });
  assert.equal(speech.isSpeaking(), false, 'queued is not speaking');
  await until(() => held.events.length === 2);
  assert.equal(speech.isSpeaking(), true);
  speech.cancel();
  await held.done;
  assert.deepEqual(seen, ['start true', 'boundary true', 'error false']);
  assert.equal(speech.isSpeaking(), false);
});

const FIXTURE = path.join(__dirname, 'fixtures', 'linux-speech-child.js');
// Only a guard against a hang, which would otherwise stall the run.
const HANG_GUARD_MS = 30000;

function runChild(name) {
  const { stdout } = runNodeScript(FIXTURE, [name], { timeoutMs: HANG_GUARD_MS });
  return stdout.trim().split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

const childCases = [
  { name: 'idle', expected: [], why: 'an idle engine does not keep the process alive' },
  {
    name: 'speaking',
    expected: ['spoken start', 'spoken boundary', 'spoken boundary', 'spoken boundary', 'spoken boundary', 'spoken end'],
    why: 'an utterance keeps the process alive until its end, then it ends by itself',
  },
  { name: 'before', expected: ['early error synthesis-unavailable'], why: 'an error still to deliver keeps it alive' },
  { name: 'exit', expected: ['held start'], why: 'process.exit while speaking ends it cleanly' },
];

for (const { name, expected, why } of childCases) {
  test(`a process of its own (${name}): ${why}`, { skip: !linux }, () => {
    const lines = runChild(name);
    assert.deepEqual(lines.map(({ label, type, error }) => `${label} ${type}${error ? ` ${error}` : ''}`), expected);
  });
}

test('an onEvent that throws goes to process \'uncaughtException\' and stops nothing', { skip: !linux }, () => {
  const lines = runChild('throwing');
  const caught = lines.pop().caught;
  assert.deepEqual(lines.map(({ label, type }) => `${label} ${type}`), [
    'first start', 'first boundary', 'first boundary', 'first end', 'second start', 'second boundary', 'second end',
  ]);
  assert.deepEqual(caught, ['first start', 'first boundary', 'first boundary', 'first end']);
});

test('deInit during a slow engine start: the voice list is not asked for, the engine is released, and the next init starts after it', { skip: !linux }, async () => {
  await restart(espeak({ startDelayMs: 1200 }));
  const pending = say('queued during the start');
  speech.deInit();
  assert.deepEqual((await pending.done).map(({ type, error }) => `${type} ${error}`), ['error canceled']);
  speech.init();
  await until(() => speech.getVoices().length === VOICES.length);
  assert.deepEqual(scripted.calls().map(({ call }) => call), ['start espeak-ng', 'destroy', 'start espeak-ng', 'voices']);
});

test('onEvent may speak, cancel, deInit and init: a chain of utterances each started from the previous one\'s end', { skip: !linux }, async () => {
  await restart(espeak());
  const heard = [];
  await new Promise((resolve) => {
    const next = (n) => speech.speak(`line ${n}`, 0, '', (event) => {
      heard.push(`${n} ${event.type}`);
      if (event.type !== 'end') return;
      if (n === 2) {
        // Restarting the engine from inside its own event.
        speech.deInit();
        speech.init();
      }
      if (n < 4) next(n + 1);
      else resolve();
    }, 0);
    next(1);
  });
  assert.deepEqual(heard.filter((line) => !line.endsWith('boundary')), [
    '1 start', '1 end', '2 start', '2 end', '3 start', '3 end', '4 start', '4 end',
  ]);
});
