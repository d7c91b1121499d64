#!/usr/bin/env node
'use strict';

// In the repository a module reaches the frame through `frame`, a link to
// this folder: require('./frame'), `node frame` and binding.gyp's
// 'includes': ['frame/defaults.gypi'] all go through it. Each module's
// package carries its own copy of the frame in the link's place, so that
// installing it asks the registry for nothing but nan and no dependency names
// this private package, which the registry does not have (and anyone could
// publish under its name). npm packs no link: so the module's prepack
// (`wv-pack-frame`) puts the copy where the link is, and its postpack
// (`wv-pack-frame --clean`) puts the link back.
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

const moduleFrame = (moduleDir) => path.join(moduleDir, 'frame');

// Removes the link itself, or a copy, never the frame a link points to.
function removeModuleFrame(moduleDir) {
  fs.rmSync(moduleFrame(moduleDir), { recursive: true, force: true });
}

function copyFrame(moduleDir) {
  removeModuleFrame(moduleDir);
  const { entries, left } = copyList();
  for (const entry of entries) {
    fs.cpSync(path.join(frameDir, entry), path.join(moduleFrame(moduleDir), entry), {
      recursive: true,
      filter: (source) => !left.has(path.normalize(source)),
    });
  }
}

// Relative, as the repository holds it, so that a clone anywhere works.
function linkFrame(moduleDir) {
  removeModuleFrame(moduleDir);
  fs.symlinkSync(path.relative(moduleDir, frameDir), moduleFrame(moduleDir), 'dir');
}

module.exports = { copyFrame, linkFrame };

if (require.main === module) {
  const moduleDir = process.cwd();
  if (!fs.existsSync(path.join(moduleDir, 'binding.gyp'))) {
    console.error(`wv-pack-frame: ${moduleDir} holds no binding.gyp: not a module's folder`);
    process.exit(1);
  }
  if (process.argv.includes('--clean')) linkFrame(moduleDir);
  else copyFrame(moduleDir);
}
