#include "src/linux/mount_facts.h"

#include <algorithm>
#include <utility>

#include "src/linux/linux_files.h"
#include "src/linux/query_route.h"

namespace reader::linuxfs {

namespace {

// A FUSE daemon that serves a disk's file system without the kernel opening
// the disk (NTFS-3G or fuse2fs run by a user, exFAT-FUSE) names the disk's
// node as its source; so may any other, whatever it serves.
bool NamesADevice(const mountinfo::Mount& mount) {
  return IsFuseFileSystem(mount.fsType) && mount.source.starts_with("/dev/");
}

}  // namespace

MountFacts MakeFacts(const std::string& root, const mountinfo::Mount& mount, VolumeLabels& labels) {
  MountFacts facts;
  facts.source = mount.source;
  facts.fsType = mount.fsType;
  facts.mountPoint = mount.mountPoint;
  std::optional<std::string> label;
  if (IsNetworkFileSystem(mount.fsType)) {
    facts.isVolume = true;
    facts.removable = false;
  } else if ((facts.disk = FindBlockDisk(root, mount))) {
    facts.isVolume = true;
    facts.removable = ReadRemovable(*facts.disk);
    label = labels.Find(*facts.disk, mount.fsType);
  } else if (NamesADevice(mount)) {
    // A volume on no disk that the kernel knows of: the node it names is
    // not looked at, and neither its label nor its USB and removable facts
    // are the mount's.
    facts.isVolume = true;
    facts.removable = false;
  } else {
    // Neither a disk nor a share: a pseudo or system-internal file system.
    return facts;
  }
  facts.description = label ? *label : BaseName(mount.mountPoint);
  return facts;
}

void MountFactsCache::UseRoot(const std::string& root) {
  if (root == root_) return;
  root_ = root;
  facts_.clear();
}

MountFactsCache::Key MountFactsCache::KeyOf(const mountinfo::Mount& mount) {
  return {mount.id, mount.major, mount.minor};
}

void MountFactsCache::KeepOnly(const std::vector<mountinfo::Mount>& table) {
  std::vector<Key> present;
  present.reserve(table.size());
  for (const mountinfo::Mount& mount : table) present.push_back(KeyOf(mount));
  std::sort(present.begin(), present.end());
  std::erase_if(facts_, [&present](const auto& kept) {
    return !std::binary_search(present.begin(), present.end(), kept.first);
  });
}

// A mount moved elsewhere keeps its number and device; so may another file
// system's mount with an anonymous device number (btrfs) that the kernel gave
// out again.
bool MountFactsCache::MadeFor(const MountFacts& facts, const mountinfo::Mount& mount) {
  return facts.source == mount.source && facts.fsType == mount.fsType &&
         facts.mountPoint == mount.mountPoint;
}

}  // namespace reader::linuxfs
