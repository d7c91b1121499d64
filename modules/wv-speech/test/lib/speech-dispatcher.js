'use strict';

// A private speech-dispatcher daemon for tests and benchmarks: its own
// configuration, socket, logs and pid file in a folder of its own, the
// espeak-ng output module, and the audio output asked for. It runs in the
// foreground (-s), as a child of this process, for root and other users
// alike, and is stopped by its process id.
//
//   const { startSpeechDispatcher, stopSpeechDispatcher } = require('./lib/speech-dispatcher');
//   const daemon = await startSpeechDispatcher({ audio: 'capture' });
//   spawn('spd-say', ['-w', 'Hello'], { env: { ...process.env, ...daemon.env } });
//   daemon.capturedBytes();          // audio played so far ('capture' only)
//   await stopSpeechDispatcher(daemon);
//
// audio:
//   'capture'     ALSA's file plugin over its null device: every sample the
//                 daemon plays is appended to daemon.capture (raw, in the
//                 format the daemon opened the device with), faster than
//                 real time.
//   'broken'      an ALSA device that does not exist: the daemon starts each
//                 message and never ends it.
//   { pulseServer: 'unix:/path/native' }
//                 a PulseAudio server (test/lib/audio-servers.js), played in
//                 real time.

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { childEnv, onPath } = require('wv-native-frame/testing');

const MODULE_BINARY = '/usr/lib/speech-dispatcher-modules/sd_espeak-ng';
// How long a daemon may take to answer its first command: it asks its
// output module for the voices before it serves clients.
const START_TIMEOUT_MS = 20000;

// Why a private daemon cannot run here, or false when it can.
function speechDispatcherMissing() {
  if (process.platform !== 'linux') return 'Linux only';
  if (!onPath('speech-dispatcher')) return 'needs speech-dispatcher (Debian: speech-dispatcher)';
  if (!fs.existsSync(MODULE_BINARY)) return `needs ${MODULE_BINARY} (Debian: speech-dispatcher-espeak-ng)`;
  return false;
}

function audioConfiguration(audio, dir) {
  if (audio === 'capture' || audio === 'broken') {
    const capture = path.join(dir, 'audio.raw');
    const alsaConfig = path.join(dir, 'asound.conf');
    fs.writeFileSync(
      alsaConfig,
      `pcm.null { type null }\npcm.wvcapture { type file slave.pcm "null" file "${capture}" format "raw" }\n`
    );
    const device = audio === 'capture' ? 'wvcapture' : 'wv-no-such-device';
    return {
      lines: ['AudioOutputMethod "alsa"', `AudioALSADevice "${device}"`],
      env: { ALSA_CONFIG_PATH: alsaConfig },
      capture: audio === 'capture' ? capture : null,
    };
  }
  if (audio && typeof audio.pulseServer === 'string') {
    return { lines: ['AudioOutputMethod "pulse"'], env: { PULSE_SERVER: audio.pulseServer }, capture: null };
  }
  throw new TypeError(`unknown audio ${JSON.stringify(audio)}`);
}

// Resolves once the daemon at `socket` answers a command.
function answers(socket) {
  return new Promise((resolve) => {
    const client = net.connect(socket);
    const done = (ok) => {
      client.destroy();
      resolve(ok);
    };
    client.once('error', () => done(false));
    client.once('connect', () => client.write('HELP\r\n'));
    client.once('data', () => done(true));
  });
}

async function startSpeechDispatcher({ audio = 'capture' } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-speechd-'));
  const confDir = path.join(dir, 'conf');
  const logDir = path.join(dir, 'log');
  fs.mkdirSync(path.join(confDir, 'modules'), { recursive: true });
  fs.mkdirSync(logDir);
  // The module's defaults, not the system's configuration file.
  fs.writeFileSync(path.join(confDir, 'modules', 'espeak-ng.conf'), '');
  const sound = audioConfiguration(audio, dir);
  fs.writeFileSync(
    path.join(confDir, 'speechd.conf'),
    [
      'LogLevel 3',
      ...sound.lines,
      'AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"',
      'DefaultModule espeak-ng',
      '',
    ].join('\n')
  );
  const socket = path.join(dir, 'speechd.sock');
  // The daemon's own environment: nothing of the user's session (its
  // configuration folders, its sound server) but what is asked for. The
  // sanitizer runtimes preloaded into node are not for the daemon.
  const env = childEnv({ HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir, ...sound.env });
  delete env.LD_PRELOAD;
  const args = ['-s', '-t', '0', '-C', confDir, '-S', socket, '-L', logDir, '-P', path.join(dir, 'speechd.pid')];
  const child = spawn('speech-dispatcher', args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => {
    if (stderr.length < 65536) stderr += chunk;
  });
  const daemon = {
    child,
    pid: child.pid,
    dir,
    socket,
    capture: sound.capture,
    // What a client of this daemon needs in its environment.
    env: { SPEECHD_ADDRESS: `unix_socket:${socket}` },
    // Bytes of audio the daemon has played so far ('capture' only).
    capturedBytes: () => (fs.existsSync(sound.capture) ? fs.statSync(sound.capture).size : 0),
    log: () => {
      const file = path.join(logDir, 'speech-dispatcher.log');
      return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : stderr;
    },
  };
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const deadline = Date.now() + START_TIMEOUT_MS;
  for (;;) {
    if (child.exitCode !== null || child.signalCode !== null) {
      throw new Error(`speech-dispatcher ended at its start:\n${stderr}`);
    }
    if (fs.existsSync(socket) && (await answers(socket))) return daemon;
    if (Date.now() > deadline) {
      await stopSpeechDispatcher(daemon);
      throw new Error(`speech-dispatcher did not answer within ${START_TIMEOUT_MS} ms:\n${stderr}`);
    }
    await Promise.race([exited, new Promise((resolve) => setTimeout(resolve, 50))]);
  }
}

// Stops the daemon by its process id (its output module ends with it) and
// removes its folder.
async function stopSpeechDispatcher(daemon) {
  const { child } = daemon;
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once('exit', resolve));
    process.kill(daemon.pid, 'SIGCONT');
    process.kill(daemon.pid, 'SIGTERM');
    const killer = setTimeout(() => process.kill(daemon.pid, 'SIGKILL'), 5000);
    await exited;
    clearTimeout(killer);
  }
  fs.rmSync(daemon.dir, { recursive: true, force: true });
}

module.exports = { speechDispatcherMissing, startSpeechDispatcher, stopSpeechDispatcher };
