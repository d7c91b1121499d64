'use strict';

// readDrives as a promise, as fs/promises is to fs: calls that overlap a
// running pass share the next one (lib/shared-passes.js); watchDrives as an
// async iterable of listings (lib/latest-listings.js).
const { sharedPasses } = require('./lib/shared-passes.js');
const { latestListings } = require('./lib/latest-listings.js');
const addon = require('./index.js');

const readDrives = sharedPasses(addon.readDrives);
const watchDrives = latestListings(addon.watchDrives);

module.exports = { readDrives, watchDrives };
