'use strict';

// What every engine's getVoices() must give, whichever engine lists it.
const assert = require('node:assert/strict');

// BCP 47 syntax: a primary language of 2 to 8 letters, then subtags.
const BCP47 = /^[a-z]{2,8}(-[A-Za-z0-9]{1,8})*$/;

// `first` and `second` are the lists of two runs; `engine` the voiceURIs'
// prefix; `tags` languages some voice must speak; `eachVoice` the engine's
// own checks of one voice.
function assertVoiceList(first, second, { engine, tags, eachVoice = () => {} }) {
  assert.ok(first.length >= 100, `${first.length} voices`);
  assert.deepEqual(second, first, 'the same list in another run');
  first.forEach((voice, index) => {
    assert.deepEqual(Object.keys(voice), ['name', 'lang', 'voiceURI', 'localService', 'registerIndex']);
    assert.equal(voice.registerIndex, index);
    assert.equal(voice.localService, true);
    assert.match(voice.lang, BCP47, JSON.stringify(voice));
    assert.ok(voice.voiceURI.startsWith(`${engine}:`), voice.voiceURI);
    assert.ok(voice.name.length > 0, JSON.stringify(voice));
    eachVoice(voice);
  });
  assert.equal(new Set(first.map(({ voiceURI }) => voiceURI)).size, first.length, 'no voice twice');
  for (const tag of tags) assert.ok(first.some(({ lang }) => lang === tag), `a voice for ${tag}`);
}

module.exports = { assertVoiceList };
