'use strict';

// The production build on Linux through the real espeak-ng engine, each case
// in a child process of its own (the engine and the module are one per
// process), started with exactly the environment the case needs.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { childEnv, onPath } = require('wv-native-frame/testing');

const MODULE_DIR = path.join(__dirname, '..');
// Only a guard against a hang, which would otherwise stall the run.
const HANG_GUARD_MS = 60000;

function libraryFile(soname) {
  const result = spawnSync('ldconfig', ['-p'], { encoding: 'utf8' });
  const line = (result.stdout || '').split('\n').find((entry) => entry.trim().startsWith(`${soname} `));
  return line ? fs.realpathSync(line.split('=> ')[1].trim()) : null;
}

const espeakMissing = process.platform !== 'linux'
  ? 'Linux only'
  : libraryFile('libespeak-ng.so.1') ? false : 'needs libespeak-ng.so.1 (Debian: libespeak-ng1)';

function canHideLibraries() {
  if (espeakMissing) return espeakMissing;
  if (process.getuid() !== 0 || !onPath('unshare')) return 'needs root and unshare (Debian: util-linux) to hide a library';
  return spawnSync('unshare', ['-m', 'true']).status === 0 ? false : 'unshare -m is not permitted here';
}

// A folder no audio server or device is found through: PulseAudio is asked
// at a socket that does not exist, and ALSA's configuration has no device.
const noAudio = (() => {
  let env = null;
  return () => {
    if (env) return env;
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-speech-no-audio-'));
    const alsaConfig = path.join(dir, 'asound.conf');
    fs.writeFileSync(alsaConfig, 'pcm.!default { type hw card 63 }\nctl.!default { type hw card 63 }\n');
    env = {
      HOME: dir,
      XDG_RUNTIME_DIR: dir,
      PULSE_SERVER: `unix:${path.join(dir, 'no-such-socket')}`,
      PULSE_CLIENTCONFIG: path.join(dir, 'no-client.conf'),
      ALSA_CONFIG_PATH: alsaConfig,
      SPEECHD_ADDRESS: `unix_socket:${path.join(dir, 'no-speechd-socket')}`,
    };
    return env;
  };
})();

// Runs `body` (the text of an async function of speech, say and print) in a
// child, optionally with libraries hidden; returns the lines it printed, as
// JSON values, and what the logger received.
function runCase(body, { env = {}, hide = [] } = {}) {
  const script = `
    const speech = require(${JSON.stringify(MODULE_DIR)});
    const logged = [];
    speech.attachLogger((level, text) => logged.push(text));
    const out = [];
    const print = (value) => out.push(value);
    const say = (text, voice = -1, lang = '', rate = 0) => new Promise((resolve) => {
      const events = [];
      speech.speak(text, voice, lang, (event) => {
        events.push(event);
        if (event.type === 'end' || event.type === 'error') resolve(events);
      }, rate);
    });
    (async (speech, say, print) => { ${body} })(speech, say, print).then(() => {
      setTimeout(() => process.stdout.write(JSON.stringify({ out, logged })), 20);
    });`;
  const mounts = hide.map((file) => `mount --bind /dev/null "${file}" && `).join('');
  const result = spawnSync('unshare', ['-m', 'sh', '-c', `${mounts}exec "$0" -e "$1"`, process.execPath, script], {
    env: childEnv(env),
    encoding: 'utf8',
    timeout: HANG_GUARD_MS,
  });
  assert.equal(result.error, undefined, `the child did not end: ${result.error}`);
  assert.equal(result.status, 0, result.stderr);
  return JSON.parse(result.stdout);
}

// BCP 47 syntax: a primary language of 2 to 8 letters, then subtags.
const BCP47 = /^[a-z]{2,8}(-[A-Za-z0-9]{1,8})*$/;

test('espeak-ng: every voice once, BCP 47 tags, engine-qualified voiceURIs stable across runs', { skip: canHideLibraries() }, () => {
  const body = `speech.init(); print(speech.getVoices());`;
  const [first] = runCase(body, { env: noAudio() }).out;
  const [second] = runCase(body, { env: noAudio() }).out;
  assert.ok(first.length >= 100, `${first.length} voices`);
  assert.deepEqual(second, first);
  first.forEach((voice, index) => {
    assert.deepEqual(Object.keys(voice), ['name', 'lang', 'voiceURI', 'localService', 'registerIndex']);
    assert.equal(voice.registerIndex, index);
    assert.equal(voice.localService, true);
    assert.match(voice.lang, BCP47, JSON.stringify(voice));
    assert.match(voice.voiceURI, /^espeak-ng:/);
    assert.ok(voice.name.length > 0);
  });
  assert.equal(new Set(first.map(({ voiceURI }) => voiceURI)).size, first.length, 'no voice twice');
  for (const tag of ['en-US', 'de', 'fr-FR', 'cmn']) {
    assert.ok(first.some(({ lang }) => lang === tag), `a voice for ${tag}`);
  }
});

test('espeak-ng with no audio output at all: "audio-hardware", never a silent "end", and a logged reason', { skip: canHideLibraries() }, () => {
  const { out, logged } = runCase(`
    speech.init();
    print(await say('Nobody hears this.'));
    print(await say('Nor this.'));`, { env: noAudio() });
  for (const events of out) {
    assert.deepEqual(events.map(({ type, error }) => `${type} ${error}`), ['error audio-hardware']);
  }
  assert.ok(logged.some((line) => line.startsWith('(async) wv-speech: espeak-ng: ')), JSON.stringify(logged));
});

// libespeak-ng links the audio libraries itself (through libpcaudio), so
// hiding those hides the engine as well; the audio output's own absence is
// the case above.
const hiddenCases = [
  { hide: ['libespeak-ng.so.1'], env: {}, unavailable: ['espeak-ng', 'speech-dispatcher'] },
  { hide: ['libspeechd.so.2'], env: { WV_SPEECH_ENGINE: 'speech-dispatcher' }, unavailable: ['speech-dispatcher'] },
  { hide: ['libespeak-ng.so.1', 'libspeechd.so.2'], env: {}, unavailable: ['espeak-ng', 'speech-dispatcher'] },
];

for (const { hide, env, unavailable } of hiddenCases) {
  test(`without ${hide.join(' and ')}${env.WV_SPEECH_ENGINE ? ` (WV_SPEECH_ENGINE=${env.WV_SPEECH_ENGINE})` : ''} the module loads, lists no voice and ends speech with "synthesis-unavailable"`, { skip: canHideLibraries() }, () => {
    const files = hide.map((soname) => libraryFile(soname));
    assert.ok(files.every(Boolean), `${hide} not found by ldconfig`);
    const { out, logged } = runCase(`
      speech.init();
      print(speech.getVoices());
      print(await say('Hello'));`, { env: { ...noAudio(), ...env }, hide: files });
    const [voices, events] = out;
    assert.deepEqual(voices, []);
    assert.deepEqual(events.map(({ type, error }) => `${type} ${error}`), ['error synthesis-unavailable']);
    assert.deepEqual(logged.map((line) => line.split(' unavailable: ')[0]), unavailable.map((name) => `(async) wv-speech: ${name}`));
  });
}
