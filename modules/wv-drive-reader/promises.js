'use strict';

// readDrives as a promise, as fs/promises is to fs: calls that overlap a
// running pass share the next one (lib/shared-passes.js).
const { sharedPasses } = require('./lib/shared-passes.js');

const readDrives = sharedPasses(require('./index.js').readDrives);

module.exports = { readDrives };
