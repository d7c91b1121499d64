'use strict';

// A generated Linux system tree for the drive reader's Linux provider:
// proc/self/mountinfo with `count` block-device mounts, the sysfs folders of
// their disks (eight partitions a disk, every other disk on a USB bus), udev's
// /dev/disk/by-label links for one volume in ten, and the mount folders.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const kPartitionsPerDisk = 8;
const kLabelledEvery = 10;

function write(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}

function link(target, file) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.symlinkSync(target, file);
}

function makeDriveTree(count, { labelledEvery = kLabelledEvery } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), `wv-bench-drives-${count}-`));
  const lines = [`21 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw`];
  for (let disk = 0; disk * kPartitionsPerDisk < count; ++disk) {
    const name = `vdisk${disk}`;
    const usb = disk % 2 === 1;
    const bus = usb ? `0000:00:14.0/usb1/1-${disk}/1-${disk}:1.0` : `0000:00:1f.2/ata${disk}`;
    const diskFolder = path.join(root, 'sys/devices/pci0000:00', bus, 'block', name);
    write(path.join(diskFolder, 'removable'), usb ? '1\n' : '0\n');
    write(path.join(diskFolder, 'ro'), '0\n');
    for (let part = 1; part <= kPartitionsPerDisk; ++part) {
      const index = disk * kPartitionsPerDisk + part - 1;
      if (index >= count) break;
      const partition = `${name}p${part}`;
      const partitionFolder = path.join(diskFolder, partition);
      write(path.join(partitionFolder, 'partition'), `${part}\n`);
      link(partitionFolder, path.join(root, 'sys/dev/block', `259:${index}`));
      link(partitionFolder, path.join(root, 'sys/class/block', partition));
      write(path.join(root, 'dev', partition), '');
      if (labelledEvery > 0 && index % labelledEvery === 0) {
        link(`../../${partition}`, path.join(root, 'dev/disk/by-label', `EXAM${index}`));
      }
      const mountPoint = `/media/exam${index}`;
      fs.mkdirSync(path.join(root, mountPoint), { recursive: true });
      lines.push(
        `${100 + index} 21 259:${index} / ${mountPoint} rw,nosuid,relatime shared:${index + 2} - ` +
          `ext4 /dev/${partition} rw`
      );
    }
  }
  write(path.join(root, 'proc/self/mountinfo'), `${lines.join('\n')}\n`);
  return root;
}

function removeTree(root) {
  fs.rmSync(root, { recursive: true, force: true });
}

module.exports = { makeDriveTree, removeTree };
