'use strict';

const fs = require('node:fs');
const path = require('node:path');

// binding.gyp reads this, as it reads nan's include folder.
const include = path.join(__dirname, 'include');

// Loads build/<config>/<target>.node of a module, naming every path it tried
// when none is there, so a missing build is told apart from a broken one.
function loadAddon(moduleDir, target) {
  const tried = [];
  for (const config of ['Release', 'Debug']) {
    const file = path.resolve(moduleDir, 'build', config, `${target}.node`);
    if (fs.existsSync(file)) return require(file);
    tried.push(file);
  }
  const name = path.basename(path.resolve(moduleDir));
  const error = new Error(
    `The native module ${target} is not built. Looked in:\n  ${tried.join('\n  ')}\n` +
      `Run "npm rebuild ${name}" in the project that installed it ` +
      `(for Electron: "npx @electron/rebuild -f -w ${name}"), or "npm run build" in its repository.`
  );
  error.code = 'MODULE_NOT_FOUND';
  error.tried = tried;
  throw error;
}

module.exports = { include, loadAddon };
