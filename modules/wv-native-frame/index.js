'use strict';

const fs = require('node:fs');
const path = require('node:path');

// binding.gyp reads this, as it reads nan's include folder.
const include = path.join(__dirname, 'include');

// The modules register without a context-aware entry, so Node gives each to
// the first environment of the process that loads it (the main thread or a
// worker) and answers every later one with a bare "Module did not
// self-register". Our builds always register, so from them that answer means
// only this.
function requireAddon(file, name) {
  try {
    return require(file);
  } catch (error) {
    if (error.code !== 'ERR_DLOPEN_FAILED' || !error.message.includes('did not self-register')) throw error;
    const loadedElsewhere = new Error(
      `The native module ${name} is loaded once per process, by the first environment that ` +
        `loads it (the main thread or a worker), and another environment of this process has ` +
        `loaded it already. Load it there, and pass its results to other threads by message ` +
        `(postMessage). In Electron, load it in the main process.`,
      { cause: error }
    );
    loadedElsewhere.code = 'WV_LOADED_IN_OTHER_ENVIRONMENT';
    throw loadedElsewhere;
  }
}

// Loads build/<config>/<target>.node of a module, naming every path it tried
// when none is there, so a missing build is told apart from a broken one.
function loadAddon(moduleDir, target) {
  const name = path.basename(path.resolve(moduleDir));
  const tried = [];
  for (const config of ['Release', 'Debug']) {
    const file = path.resolve(moduleDir, 'build', config, `${target}.node`);
    if (fs.existsSync(file)) return requireAddon(file, name);
    tried.push(file);
  }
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

// `node frame` in a module's folder is its install and build script: it finds
// this file in the module's frame folder, the module's own copy of the frame
// in a package and a link to it in the repository.
if (require.main === module) require('./build.js').main(process.argv.slice(2));
