#!/usr/bin/env node
'use strict';

// Each module's package carries its own copy of the frame, in frame/, so that
// installing it asks the registry for nothing but nan and no dependency names
// this private package, which the registry does not have (and anyone could
// publish under its name). In the repository a module reaches the frame
// through a link, frame.js, and npm packs no link: so the copy is made when
// the module is packed (its prepack script, `wv-pack-frame`) and removed after
// (postpack, `wv-pack-frame --clean`). require('./frame') and `node frame`
// find frame.js first where it exists and frame/index.js where it does not.
const fs = require('node:fs');
const path = require('node:path');

const frameDir = __dirname;

// What a copy holds: the frame's own "files" list, where an entry "!path"
// leaves that path out.
function copyList() {
  const { files } = JSON.parse(fs.readFileSync(path.join(frameDir, 'package.json'), 'utf8'));
  const left = files.filter((entry) => entry.startsWith('!')).map((entry) => path.join(frameDir, entry.slice(1)));
  return { entries: files.filter((entry) => !entry.startsWith('!')), left: new Set(left) };
}

const copyDir = (moduleDir) => path.join(moduleDir, 'frame');

function removeCopy(moduleDir) {
  fs.rmSync(copyDir(moduleDir), { recursive: true, force: true });
}

function copyFrame(moduleDir) {
  removeCopy(moduleDir);
  const { entries, left } = copyList();
  for (const entry of entries) {
    fs.cpSync(path.join(frameDir, entry), path.join(copyDir(moduleDir), entry), {
      recursive: true,
      filter: (source) => !left.has(path.normalize(source)),
    });
  }
}

module.exports = { copyFrame, removeCopy };

if (require.main === module) {
  const moduleDir = process.cwd();
  if (!fs.existsSync(path.join(moduleDir, 'binding.gyp'))) {
    console.error(`wv-pack-frame: ${moduleDir} holds no binding.gyp: not a module's folder`);
    process.exit(1);
  }
  if (process.argv.includes('--clean')) removeCopy(moduleDir);
  else copyFrame(moduleDir);
}
