'use strict';

// Where the modules under test are: this tree's, or a copy built another way
// (a sanitizer build, say) named by WV_MODULES_DIR.
const path = require('node:path');

const modulesDir = process.env.WV_MODULES_DIR || path.join(__dirname, '..', '..', 'modules');

module.exports = {
  speechDir: path.join(modulesDir, 'wv-speech'),
  driveDir: path.join(modulesDir, 'wv-drive-reader'),
  // What a child process needs to find the same modules.
  modulesEnv: process.env.WV_MODULES_DIR ? { WV_MODULES_DIR: process.env.WV_MODULES_DIR } : {},
};
