#include "block_disk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <set>
#include <string_view>

#include <wv/posix/descriptors.h>

#include "linux_files.h"

namespace reader::linuxfs {
namespace {

// Deeper than any stack of LUKS on LVM on RAID; only a loop in the links
// would go further.
constexpr int kMaxLayers = 8;

// The root hubs of the USB buses are the usbN folders of a device path.
bool PassesThroughUsbBus(std::string_view devicePath) {
  const size_t devices = devicePath.find("/sys/devices/");
  if (devices == std::string_view::npos) return false;
  std::string_view rest = devicePath.substr(devices);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (part.size() > 3 && part.starts_with("usb") &&
        part.find_first_not_of("0123456789", 3) == std::string_view::npos) {
      return true;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return false;
}

// A partition's folder lies in its disk's.
std::string WholeDiskFolder(const std::string& folder) {
  return Exists(folder + "/partition") ? DirName(folder) : folder;
}

// The whole disks whose devices a disk's slaves/ folder names, and theirs in
// turn.
void CollectDisksUnder(const std::string& diskFolder, int layer, std::set<std::string>* seen,
                       std::vector<std::string>* under) {
  if (layer == kMaxLayers) return;
  const std::string slaves = diskFolder + "/slaves/";
  wv::DirectoryStream entries(slaves);
  while (std::optional<std::string> entry = entries.Next()) {
    std::optional<std::string> folder = SysfsFolder(slaves + *entry);
    if (!folder) continue;
    const std::string disk = WholeDiskFolder(*folder);
    if (!seen->insert(disk).second) continue;
    under->push_back(disk);
    CollectDisksUnder(disk, layer + 1, seen, under);
  }
}

std::optional<BlockDisk> DiskOfSysfsEntry(const std::string& entry) {
  std::optional<std::string> folder = SysfsFolder(entry);
  if (!folder) return std::nullopt;
  BlockDisk disk;
  disk.partitionName = BaseName(*folder);
  disk.partitionFolder = *folder;
  disk.diskFolder = WholeDiskFolder(*folder);
  disk.diskName = BaseName(disk.diskFolder);
  std::set<std::string> seen{disk.diskFolder};
  CollectDisksUnder(disk.diskFolder, 0, &seen, &disk.disksUnder);
  disk.usb = PassesThroughUsbBus(disk.diskFolder);
  for (const std::string& under : disk.disksUnder)
    disk.usb = disk.usb || PassesThroughUsbBus(under);
  return disk;
}

std::string DeviceNumber(unsigned major, unsigned minor) {
  return std::to_string(major) + ":" + std::to_string(minor);
}

std::optional<bool> ReadFlag(const std::string& diskFolder) {
  std::optional<std::string> flag = ReadFirstLine(diskFolder + "/removable");
  if (!flag) return std::nullopt;
  return *flag == "1";
}

}  // namespace

// btrfs shows an anonymous number in mountinfo, so the source comes first.
// Only sources under /dev are looked at: any other path might sit on a dead
// share. Major 0 numbers no block device: the pseudo file systems cost no
// system call.
std::optional<BlockDisk> FindBlockDisk(const std::string& root, const mountinfo::Mount& mount) {
  const std::string sys = root + "/sys";
  if (mount.source.starts_with("/dev/")) {
    const std::string source = root + mount.source;
    struct stat node;
    if (stat(source.c_str(), &node) == 0 && S_ISBLK(node.st_mode)) {
      const std::string number = DeviceNumber(major(node.st_rdev), minor(node.st_rdev));
      if (auto disk = DiskOfSysfsEntry(sys + "/dev/block/" + number)) return disk;
    }
    // A link such as /dev/mapper/* or /dev/disk/by-uuid/* ends at a node
    // named after the kernel's name.
    std::optional<std::string> resolved = RealPath(source);
    if (resolved && resolved->starts_with(root + "/dev/")) {
      if (auto disk = DiskOfSysfsEntry(sys + "/class/block/" + BaseName(*resolved))) return disk;
    }
  }
  if (mount.major == 0) return std::nullopt;
  return DiskOfSysfsEntry(sys + "/dev/block/" + DeviceNumber(mount.major, mount.minor));
}

std::optional<bool> ReadRemovable(const BlockDisk& disk) {
  std::optional<bool> removable = ReadFlag(disk.diskFolder);
  if (!removable) return std::nullopt;
  for (const std::string& under : disk.disksUnder) {
    *removable = *removable || ReadFlag(under).value_or(false);
  }
  return removable;
}

}  // namespace reader::linuxfs
