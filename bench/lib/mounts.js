'use strict';

// The mounts of this machine that a drive pass looks at: those backed by a
// block device (a /sys/dev/block entry), and network shares.
const fs = require('node:fs');

const kNetworkTypes = new Set(['nfs', 'nfs4', 'cifs', 'smb3', 'smbfs', 'fuse.sshfs', '9p', 'ceph']);

function decode(text) {
  return text.replace(/\\([0-7]{3})/g, (_, octal) => String.fromCharCode(parseInt(octal, 8)));
}

function readMountInfo(file = '/proc/self/mountinfo') {
  return fs
    .readFileSync(file, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => {
      const fields = line.split(' ');
      const dash = fields.indexOf('-');
      return {
        device: fields[2],
        root: decode(fields[3]),
        mountPoint: decode(fields[4]),
        fsType: fields[dash + 1],
        source: decode(fields[dash + 2]),
      };
    });
}

// Network shares are kept apart: a dead one blocks df for good, and its
// process cannot even be killed, so the peers are not sent there.
function driveMounts() {
  const mounts = readMountInfo().filter((mount) => mount.root === '/');
  return {
    local: mounts.filter((mount) => fs.existsSync(`/sys/dev/block/${mount.device}`)),
    shares: mounts.filter((mount) => kNetworkTypes.has(mount.fsType)),
  };
}

module.exports = { readMountInfo, driveMounts };
