'use strict';

// The Linux core's test build over scripted engines: the core is one per
// process, so each test that needs an engine of its own restarts it.
const { waitUntil } = require('wv-native-frame/testing');

// deInit, then wait until the previous engine is gone (its last calls would
// land in the next record), then a fresh script, with WV_SPEECH_ENGINE set to
// env (unset when env is undefined). `seen` tells a wait that times out what
// the core did.
async function restartScripted(speech, script, env = undefined, { seen } = {}) {
  speech.deInit();
  await waitUntil(() => speech.scripted.liveEngines() === 0, { timeoutMs: 10000, intervalMs: 2, what: 'the previous engine to end', seen });
  speech.scripted.load(script);
  if (env === undefined) delete process.env.WV_SPEECH_ENGINE;
  else process.env.WV_SPEECH_ENGINE = env;
}

module.exports = { restartScripted };
