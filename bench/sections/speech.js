'use strict';

// wv-speech on Linux (espeak-ng in the process, played through PulseAudio's
// simple API) next to what a Node program does without it: spawning the
// espeak-ng program for each utterance, as Node's text-to-speech packages
// do, and spd-say against a speech-dispatcher daemon. All three play on one
// private PulseAudio server (run.js starts it, and the daemon, and passes
// them in WV_BENCH_PULSE and WV_BENCH_SPEECHD), whose null sink's monitor is
// recorded here: a sample's time at the device is when the sink played it.
//
// One clock for everything: performance.now(), which the recording's block
// arrivals are stamped with as well.
const path = require('node:path');
const { spawn } = require('node:child_process');
const { rounds } = require('../lib/mode');
const { whyNot } = require('../lib/needs');
const paths = require('../lib/paths');
const { runSection, loadModule } = require('../lib/section');
const { summarize } = require('../lib/stats');
const audio = require(path.join(paths.modulesDir, 'wv-speech', 'test', 'lib', 'audio-servers.js'));

// A sentence an exam client might read, and a paragraph to cut short.
const kSentence = 'Question four.';
const kParagraph =
  'Read each question carefully before you answer it. You may go back to any question ' +
  'before the end of the examination, and change your answer as often as you like.';
// Each utterance's sound is told from the one before by this much silence.
const kPauseMs = 150;
// A cancel comes this long after the first sound.
const kCancelAfterMs = 400;
// The recording's block: the uncertainty of every time taken from it.
const kRecordBlockMs = 2;
const kTimeoutMs = 20000;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not finish within ${kTimeoutMs} ms`)), kTimeoutMs);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// The sound recorded after sample `from`: the time its first audible sample
// was played, and its last before `until` (a performance.now() time).
function soundAfter(recording, from, until = Infinity) {
  const samples = recording.samples();
  let first = -1;
  let last = -1;
  for (let i = from; i < samples.length; i++) {
    if (Math.abs(samples[i]) < audio.AUDIBLE) continue;
    if (recording.at(i) > until) break;
    if (first < 0) first = i;
    last = i;
  }
  return first < 0 ? null : { firstAt: recording.at(first), lastAt: recording.at(last) };
}

// Every synchronous speech call's own time on the JavaScript thread.
const callMs = { speak: [], cancel: [], getVoices: [], isSpeaking: [], deInit: [] };
function timed(name, call) {
  const start = performance.now();
  const result = call();
  callMs[name].push(performance.now() - start);
  return result;
}

// speak() and its events: resolves at the terminal one with the times.
function speakTimed(speech, text, onStart = () => {}) {
  return new Promise((resolve) => {
    const times = {};
    let began = 0;
    const onEvent = (event) => {
      const at = performance.now();
      if (event.type === 'start') {
        times.start = at - began;
        onStart(at);
      }
      if (event.type === 'end' || event.type === 'error') resolve({ ...times, began, endedAt: at, type: event.type, error: event.error });
      // A listener looking at the queue as an app would.
      timed('isSpeaking', () => speech.isSpeaking());
    };
    began = performance.now();
    timed('speak', () => speech.speak(text, -1, 'en', onEvent, 100));
  });
}

// From speak() to "start" and to the first sound at the device.
async function ourUtterances(speech, recording) {
  const toStart = [];
  const toSound = [];
  for (let i = 0; i < rounds(15, 2); ++i) {
    const from = recording.length();
    const result = await withTimeout(speakTimed(speech, kSentence), 'speak');
    if (result.type !== 'end') throw new Error(`the utterance ended with ${result.error}`);
    await pause(kPauseMs);
    const sound = soundAfter(recording, from);
    if (!sound) throw new Error('wv-speech: nothing was heard');
    toStart.push(result.start);
    toSound.push(sound.firstAt - result.began);
  }
  return { toStart: summarize(toStart), toSound: summarize(toSound) };
}

// cancel() a few hundred milliseconds into a paragraph: to "interrupted"
// and to the last sound at the device.
async function ourCancels(speech, recording) {
  const toEvent = [];
  const toSilence = [];
  for (let i = 0; i < rounds(10, 2); ++i) {
    const from = recording.length();
    let canceledAt = 0;
    const result = await withTimeout(
      speakTimed(speech, kParagraph, () =>
        setTimeout(() => {
          canceledAt = performance.now();
          timed('cancel', () => speech.cancel());
        }, kCancelAfterMs)
      ),
      'cancel'
    );
    if (result.error !== 'interrupted') throw new Error(`the canceled utterance ended with ${result.type} ${result.error}`);
    await pause(kPauseMs);
    const sound = soundAfter(recording, from);
    if (!sound) throw new Error('wv-speech: nothing was heard before cancel()');
    toEvent.push(result.endedAt - canceledAt);
    // Sound that stopped before the cancel (a pause between words) counts
    // as silence at once.
    toSilence.push(Math.max(0, sound.lastAt - canceledAt));
  }
  return { toEvent: summarize(toEvent), toSilence: summarize(toSilence) };
}

// A program per utterance: from its spawn to its first sound, and to its
// exit (it has played everything by then).
async function programUtterances(command, args, env, recording) {
  const toSound = [];
  const toExit = [];
  for (let i = 0; i < rounds(8, 1); ++i) {
    const from = recording.length();
    const began = performance.now();
    const exitedAt = await withTimeout(
      new Promise((resolve, reject) => {
        const child = spawn(command, args(kSentence), { env: { ...process.env, ...env }, stdio: 'ignore' });
        child.once('error', reject);
        child.once('exit', (code) => (code === 0 ? resolve(performance.now()) : reject(new Error(`${command} exited with ${code}`))));
      }),
      command
    );
    await pause(kPauseMs);
    const sound = soundAfter(recording, from);
    if (!sound) throw new Error(`${command}: nothing was heard`);
    toSound.push(sound.firstAt - began);
    toExit.push(exitedAt - began);
  }
  return { toSound: summarize(toSound), toExit: summarize(toExit) };
}

// Stopping a program's speech the way its users do: `stop(child)` a few
// hundred milliseconds after its first sound; to the last sound.
async function programCancels(command, args, env, recording, stop) {
  const toSilence = [];
  for (let i = 0; i < rounds(5, 1); ++i) {
    const from = recording.length();
    const child = spawn(command, args(kParagraph), { env: { ...process.env, ...env }, stdio: 'ignore' });
    const exited = new Promise((resolve) => child.once('exit', resolve));
    const deadline = performance.now() + kTimeoutMs;
    let sound = null;
    while (!(sound = soundAfter(recording, from)) && performance.now() < deadline) await pause(5);
    if (!sound) throw new Error(`${command}: nothing was heard`);
    await pause(Math.max(0, sound.firstAt + kCancelAfterMs - performance.now()));
    const canceledAt = performance.now();
    await stop(child);
    await withTimeout(exited, `${command} after its stop`);
    await pause(kPauseMs);
    toSilence.push(Math.max(0, soundAfter(recording, from).lastAt - canceledAt));
  }
  return { toSilence: summarize(toSilence) };
}

function runToEnd(command, args, env) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: 'ignore' });
    child.once('error', reject);
    child.once('exit', resolve);
  });
}

// espeak-ng's own silence before the first sound of kSentence, as the
// engine synthesizes it: a child plays it once on ALSA's file device, which
// keeps every sample. The first sound at the device less this is the first
// sample.
async function leadingSilenceMs(rate) {
  const alsa = audio.alsaFileDevice();
  try {
    const script = `const speech = require(${JSON.stringify(path.join(paths.modulesDir, 'wv-speech'))});
      speech.init();
      speech.speak(${JSON.stringify(kSentence)}, -1, 'en', (event) => {
        if (event.type === 'error') process.exitCode = 1;
      }, 100);`;
    const code = await runToEnd(process.execPath, ['-e', script], { ...audio.NO_PULSE.env, ...alsa.env });
    const first = audio.firstAudible(alsa.samples());
    if (code !== 0 || first < 0) throw new Error('the leading silence could not be measured on ALSA');
    return (first * 1000) / rate;
  } finally {
    alsa.remove();
  }
}

function callSummary() {
  return Object.fromEntries(Object.entries(callMs).map(([name, times]) => [name, summarize(times)]));
}

async function run() {
  const pulse = JSON.parse(process.env.WV_BENCH_PULSE);
  // The module's espeak-ng engine plays on the private server, and on
  // nothing else.
  Object.assign(process.env, pulse.env, audio.NO_ALSA.env, { WV_SPEECH_ENGINE: 'espeak-ng' });
  const loaded = loadModule(() => require(path.join(paths.modulesDir, 'wv-speech')));
  if (!loaded.module) return { error: loaded.missing };
  const speech = loaded.module;
  const recording = await audio.record(pulse, { latencyMs: kRecordBlockMs });
  const rows = { leadingSilenceMs: await leadingSilenceMs(pulse.rate) };
  try {
    const initStart = performance.now();
    speech.init();
    rows.initMs = performance.now() - initStart;
    const voices = timed('getVoices', () => speech.getVoices());
    for (let i = 0; i < rounds(1000); ++i) timed('getVoices', () => speech.getVoices());
    rows.voices = voices.length;
    // The first utterance opens the audio output; it is not one of the rounds.
    await withTimeout(speakTimed(speech, kSentence), 'the first utterance');
    rows.ours = await ourUtterances(speech, recording);
    rows.ourCancel = await ourCancels(speech, recording);
    const noProgram = whyNot('espeakProgram');
    if (noProgram) rows.espeakProgram = { error: noProgram };
    else {
      rows.espeakProgram = await programUtterances('espeak-ng', (text) => [text], {}, recording);
      // What Node's text-to-speech packages do to stop.
      rows.espeakProgramCancel = await programCancels('espeak-ng', (text) => [text], {}, recording, async (child) => {
        child.kill('SIGTERM');
      });
    }
    if (process.env.WV_BENCH_SPEECHD) {
      // The client's environment for the private daemon (SPEECHD_ADDRESS).
      const env = JSON.parse(process.env.WV_BENCH_SPEECHD);
      rows.spdSay = await programUtterances('spd-say', (text) => ['-w', text], env, recording);
      rows.spdSayCancel = await programCancels('spd-say', (text) => ['-w', text], env, recording, () =>
        runToEnd('spd-say', ['-C'], env)
      );
    } else {
      rows.spdSay = { error: process.env.WV_BENCH_SPEECHD_PROBLEM || 'no speech-dispatcher daemon' };
    }
    // deInit with an utterance playing: the engine's thread stops and is
    // released.
    const last = speakTimed(speech, kParagraph, () => setTimeout(() => timed('deInit', () => speech.deInit()), 100));
    await withTimeout(last, 'deInit');
    rows.calls = callSummary();
    return { rows };
  } finally {
    await recording.stop();
  }
}

runSection(run);
