'use strict';

// Why a module's answer is empty, worked out by the system check itself from
// what the process can see (the environment, /proc/self/mountinfo, the
// profile folder, the X display, the dynamic loader), so that the modules'
// exports stay exactly their functions. The words are the ones the module
// READMEs use.

const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');

const linux = process.platform === 'linux';

// --- Drives -----------------------------------------------------------------

// The kernel writes space, tab, newline and backslash in mountinfo as \ooo.
const decode = (field) => field.replace(/\\([0-3][0-7]{2})/g, (_, octal) => String.fromCharCode(parseInt(octal, 8)));

// One mountinfo line: "id parent major:minor root mountpoint options ... - type source superoptions".
function parseMount(line) {
  const fields = line.split(' ');
  const separator = fields.indexOf('-');
  if (separator < 6 || fields.length < separator + 4) return null;
  const [major] = fields[2].split(':').map(Number);
  return {
    major,
    root: decode(fields[3]),
    mountPoint: decode(fields[4]),
    type: fields[separator + 1],
    source: decode(fields[separator + 2]),
    superOptions: fields[separator + 3],
  };
}

// A btrfs subvolume shows its own path as the mount's root; that is still a
// whole file system, not a bind-mounted folder.
const bindsFolder = (mount) =>
  mount.root !== '/' && !(mount.type === 'btrfs' && mount.superOptions.split(',').includes(`subvol=${mount.root}`));

// A disk-backed mount names a device node as its source (btrfs and fuseblk
// show an anonymous number) or carries the disk's number; a share names its
// server ("host:/export", "//host/share"), and a FUSE daemon serves its mount
// from user space. Anything else is a pseudo file system.
const onDisk = (mount) => mount.source.startsWith('/dev/') || mount.major !== 0;
const isShare = (mount) => /^fuse(blk)?(\.|$)/.test(mount.type) || /^[^/]+:|^\/\//.test(mount.source);

// For an empty listing on Linux: which of the mounts could have been volumes.
function whyNoDrives(mountinfo = readText('/proc/self/mountinfo')) {
  if (!linux) return 'no volume besides the root volume is mounted with free space';
  if (mountinfo === null) return 'no mount table: /proc/self/mountinfo could not be read';
  const mounts = mountinfo.split('\n').map(parseMount).filter(Boolean);
  const others = mounts.filter((mount) => mount.mountPoint !== '/' && (onDisk(mount) || isShare(mount)));
  const folders = others.filter(bindsFolder);
  const volumes = others.filter((mount) => !bindsFolder(mount));
  if (volumes.length > 0) {
    return `no free space: every volume but the root volume has none (${volumes.map((m) => m.mountPoint).join(', ')})`;
  }
  if (folders.length > 0) {
    return `only the root volume, pseudo file systems and bind mounts of folders are mounted (${folders
      .map((m) => m.mountPoint)
      .join(', ')})`;
  }
  return 'only the root volume and pseudo file systems are mounted';
}

// --- Profile ----------------------------------------------------------------

const REQUIRED_KEYS = ['WVStudentCode', 'WVEmailAddress', 'WVFirstName', 'WVLastName'];
const MAX_VALUE_BYTES = 64 * 1024;

// The folder the module reads, fixed as it fixes it when it loads; null when
// there is no store.
function profileFolder(env = process.env) {
  const absolute = (folder) => typeof folder === 'string' && folder.startsWith('/');
  const config = absolute(env.XDG_CONFIG_HOME)
    ? env.XDG_CONFIG_HOME
    : absolute(env.HOME)
      ? path.join(env.HOME, '.config')
      : null;
  if (config === null) return null;
  return path.join(config, path.basename(fs.realpathSync('/proc/self/exe')), 'user-defaults');
}

// A key is present when its file, links followed, is a regular file of at
// most 64 KiB.
function keyPresent(folder, key) {
  try {
    const stat = fs.statSync(path.join(folder, key));
    return stat.isFile() && stat.size <= MAX_VALUE_BYTES;
  } catch {
    return false;
  }
}

// Why every value of the profile is empty, or null when the four required
// keys are all present (their values are then empty texts themselves).
function whyNoProfile(env = process.env) {
  if (!linux) return 'no profile stored in the user defaults';
  const folder = profileFolder(env);
  if (folder === null) return 'no store: neither XDG_CONFIG_HOME nor HOME names a folder';
  if (!fs.existsSync(folder)) return `no profile stored: ${folder} does not exist`;
  const missing = REQUIRED_KEYS.filter((key) => !keyPresent(folder, key));
  if (missing.length === 0) return null;
  const list = missing.length === 1 ? missing[0] : `${missing.slice(0, -1).join(', ')} and ${missing.at(-1)}`;
  return `no profile stored: ${folder} has no ${list} (all four of ${REQUIRED_KEYS.join(', ')} are needed)`;
}

// --- Keyboard input sources -------------------------------------------------

// The bound the module keeps for the server, connecting and answering.
const SERVER_WAIT_MS = 500;
const X_LIBRARIES = [
  { soname: 'libxcb.so.1', debian: 'libxcb1' },
  { soname: 'libxcb-xkb.so.1', debian: 'libxcb-xkb1' },
];

// Asks the dynamic loader itself. process.dlopen opens the library with the
// loader's own search rules; a library that opens is no addon, so Node then
// refuses it with "did not self-register" and lets it go again.
function libraryLoads(soname) {
  try {
    process.dlopen({ exports: {} }, soname);
    return true;
  } catch (error) {
    return /did not self-register/.test(error.message);
  }
}

// Where libxcb connects for DISPLAY: [host]:number[.screen]; no host (or
// "unix") is the local socket, abstract first as libxcb tries it.
function displayEndpoints(display) {
  const match = /^(.*):(\d+)(\.\d+)?$/.exec(display);
  if (!match) return null;
  const [, host, number] = match;
  if (host === '' || host === 'unix') {
    const socket = `/tmp/.X11-unix/X${number}`;
    return [{ path: `\0${socket}` }, { path: socket }];
  }
  return [{ host, port: 6000 + Number(number) }];
}

// The connection setup of the X protocol, little-endian, without
// authorisation data: every server answers it, also with a refusal.
const SETUP_REQUEST = Buffer.from([0x6c, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0]);
const QUERY_EXTENSION = 98;

function queryExtensionRequest(name) {
  const padded = Math.ceil(name.length / 4) * 4;
  const request = Buffer.alloc(8 + padded);
  request.writeUInt8(QUERY_EXTENSION, 0);
  request.writeUInt16LE(2 + padded / 4, 2);
  request.writeUInt16LE(name.length, 4);
  request.write(name, 8, 'latin1');
  return request;
}

// What the server at one endpoint says: 'refused' (nothing accepts the
// connection), 'silent' (no answer by the deadline), 'denied' (it answers
// but will not let this check in), 'no-xkb' or 'xkb'.
function probeEndpoint(endpoint, deadline) {
  return new Promise((resolve) => {
    const socket = net.connect(endpoint);
    let received = Buffer.alloc(0);
    let setupLength = null;
    const finish = (verdict) => {
      clearTimeout(timer);
      socket.destroy();
      resolve(verdict);
    };
    const timer = setTimeout(() => finish('silent'), Math.max(deadline - Date.now(), 0));
    socket.once('error', () => finish(setupLength === null && received.length === 0 ? 'refused' : 'silent'));
    socket.once('connect', () => socket.write(SETUP_REQUEST));
    socket.on('data', (chunk) => {
      received = Buffer.concat([received, chunk]);
      if (setupLength === null) {
        if (received.length < 8) return;
        if (received[0] !== 1) return finish('denied');
        setupLength = 8 + received.readUInt16LE(6) * 4;
        socket.write(queryExtensionRequest('XKEYBOARD'));
      }
      if (received.length < setupLength + 32) return;
      // The reply's "present" byte.
      finish(received[setupLength + 8] === 1 ? 'xkb' : 'no-xkb');
    });
  });
}

async function probeDisplay(display) {
  const deadline = Date.now() + SERVER_WAIT_MS;
  let verdict = 'refused';
  for (const endpoint of displayEndpoints(display)) {
    verdict = await probeEndpoint(endpoint, deadline);
    if (verdict !== 'refused') break;
  }
  return verdict;
}

// For an empty listing: the first of the causes the module's README names
// that holds here.
async function whyNoInputSources(env = process.env) {
  if (!linux) return 'no keyboard input source is enabled and selectable';
  const display = env.DISPLAY;
  if (!display) return 'no display: DISPLAY is not set';
  for (const { soname, debian } of X_LIBRARIES) {
    if (!libraryLoads(soname)) return `library missing: ${soname} cannot be loaded (Debian: ${debian})`;
  }
  if (displayEndpoints(display) === null) return `no display: DISPLAY (${JSON.stringify(display)}) names no X display`;
  switch (await probeDisplay(display)) {
    case 'refused':
      return `no server: nothing accepts connections for display ${display}`;
    case 'silent':
      return `no answer: the X server of display ${display} did not answer within ${SERVER_WAIT_MS} ms`;
    case 'no-xkb':
      return `no XKB: the X server of display ${display} has no XKB extension`;
    case 'denied':
      return `no XKB keyboard groups: the X server of display ${display} answers (it did not let this check ask for XKB)`;
    default:
      return `the X server of display ${display} has XKB but offers no keyboard groups`;
  }
}

function readText(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return null;
  }
}

module.exports = { whyNoDrives, whyNoProfile, whyNoInputSources };
