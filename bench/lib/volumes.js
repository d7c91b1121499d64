'use strict';

// Real volumes for the drive rows: small labelled ext4 images, each on a loop
// device of its own, mounted under one scratch folder. Root only. A run that
// was stopped before it could clean up leaves its mounts and loop devices,
// which the next run's removeLeftoverVolumes takes away.
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const kPrefix = 'wv-bench-volumes-';

function run(command, args) {
  const result = spawnSync(command, args, { encoding: 'utf8' });
  if (result.status !== 0) {
    throw new Error(`${command} ${args.join(' ')}: ${result.error || result.stderr.trim()}`);
  }
  return result.stdout.trim();
}

// The label of volume `index`: blanks in it, as users name sticks.
const labelOf = (index) => `EXAM ${String(index).padStart(3, '0')}`;

const loopDevices = () => new Set(fs.readdirSync('/sys/block').filter((name) => /^loop\d+$/.test(name)));

// The kernel keeps a loop device once it has made one, attached or not, and
// tools that list every block device (lsblk, drivelist) then take longer: the
// devices made for the volumes are removed (LOOP_CTL_REMOVE) once detached.
function removeLoopDevices(names) {
  const numbers = [...names].map((name) => Number(name.slice('loop'.length)));
  const script =
    'import fcntl, os, sys\n' +
    "control = os.open('/dev/loop-control', os.O_RDWR)\n" +
    'for number in sys.argv[1:]:\n' +
    '    fcntl.ioctl(control, 0x4C81, int(number))\n';
  run('python3', ['-c', script, ...numbers.map(String)]);
}

class LoopVolumes {
  constructor() {
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), kPrefix));
    this.volumes = [];
    this.loopsBefore = loopDevices();
  }

  // Adds volumes until there are `count`.
  growTo(count) {
    while (this.volumes.length < count) {
      const index = this.volumes.length;
      const image = path.join(this.folder, `${index}.img`);
      const at = path.join(this.folder, `volume ${index}`);
      run('truncate', ['-s', '8M', image]);
      run('mkfs.ext4', ['-q', '-F', '-O', '^has_journal', '-L', labelOf(index), image]);
      const device = run('losetup', ['--find', '--show', image]);
      this.volumes.push({ device, at, label: labelOf(index) });
      fs.mkdirSync(at);
      run('mount', [device, at]);
    }
  }

  remove() {
    removeVolumesUnder(this.folder);
    const made = [...loopDevices()].filter((name) => !this.loopsBefore.has(name));
    if (made.length) removeLoopDevices(made);
  }
}

function removeVolumesUnder(folder) {
  for (const line of fs.readFileSync('/proc/self/mountinfo', 'utf8').split('\n').reverse()) {
    const at = (line.split(' ')[4] || '').replace(/\\([0-7]{3})/g, (_, octal) => String.fromCharCode(parseInt(octal, 8)));
    if (at.startsWith(`${folder}/`)) spawnSync('umount', [at]);
  }
  const loops = spawnSync('losetup', ['--list', '--noheadings', '--output', 'NAME,BACK-FILE'], { encoding: 'utf8' }).stdout || '';
  for (const line of loops.split('\n')) {
    const [device, backing] = line.trim().split(/\s+/);
    if (backing && backing.startsWith(`${folder}/`)) spawnSync('losetup', ['-d', device]);
  }
  fs.rmSync(folder, { recursive: true, force: true });
}

function removeLeftoverVolumes() {
  if (process.platform !== 'linux' || process.getuid() !== 0) return;
  for (const name of fs.readdirSync(os.tmpdir())) {
    if (name.startsWith(kPrefix)) removeVolumesUnder(path.join(os.tmpdir(), name));
  }
}

// Free bytes for users of each mount point, as df sees them.
function dfAvailable(mountPoints) {
  const output = run('df', ['-B1', '--output=avail', ...mountPoints]).split('\n').slice(1);
  return output.map((line) => Number(line.trim()));
}

module.exports = { LoopVolumes, removeLeftoverVolumes, dfAvailable };
