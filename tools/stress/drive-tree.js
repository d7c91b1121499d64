'use strict';

// A system of `shares` network shares, as far as the drive reader's Linux
// provider reads it, in a scratch folder: each pass queries every share's
// file system on a helper thread, as it does for a real share.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function makeShareTree(shares) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'wv-drive-stress-'));
  const lines = [];
  for (let i = 0; i < shares; i += 1) {
    fs.mkdirSync(path.join(root, 'mnt', `share${i}`), { recursive: true });
    lines.push(`${100 + i} 1 0:${200 + i} / /mnt/share${i} rw - nfs host:/share${i} rw`);
  }
  fs.mkdirSync(path.join(root, 'proc', 'self'), { recursive: true });
  fs.writeFileSync(path.join(root, 'proc', 'self', 'mountinfo'), `${lines.join('\n')}\n`);
  return root;
}

function removeTree(root) {
  fs.rmSync(root, { recursive: true, force: true });
}

module.exports = { makeShareTree, removeTree };
