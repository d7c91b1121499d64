'use strict';

// Drive passes run back to back (each callback asks for the next) while this
// process calls process.exit: from a timer, at once after a request, or from
// inside a callback. argv: exit code, moment, delay (ms), the system's root.
const { loadAddon } = require('wv-native-frame');
const { driveDir } = require('../modules');

const drives = loadAddon(driveDir, 'wv_drive_reader_fixture');

const code = Number(process.argv[2]);
const moment = process.argv[3];
const delayMs = Number(process.argv[4]);

drives.scripted.useRoot(process.argv[5]);
let deliveries = 0;
function request() {
  drives.readDrives(() => {
    deliveries += 1;
    if (moment === 'in-callback' && deliveries === 3) process.exit(code);
    // A call inside the callback itself is ignored: the request is still
    // being delivered.
    process.nextTick(request);
  });
}
request();
if (moment === 'at-once') process.exit(code);
if (moment === 'timer') setTimeout(() => process.exit(code), delayMs);
