// What a mounted file system keeps for as long as it is mounted: whether it
// is a volume at all, its disk with the disk's USB and removable facts, and
// its name. They are looked up once, when a pass first meets the mount, and
// kept between passes, keyed by the mount's number and device in mountinfo,
// until a pass no longer finds that mount. A label changed under a mounted
// volume so shows from its next mount on.
#ifndef MODULES_WV_DRIVE_READER_SRC_LINUX_MOUNT_FACTS_H_
#define MODULES_WV_DRIVE_READER_SRC_LINUX_MOUNT_FACTS_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "src/linux/block_disk.h"
#include "src/linux/mountinfo.h"
#include "src/linux/volume_label.h"

namespace reader::linuxfs {

struct MountFacts {
  // The mountinfo fields the facts were made from.
  std::string source;
  std::string fsType;
  std::string mountPoint;
  // The number no other mount is given (statfs_answer.h), once a query has
  // answered for this mount; 0 before, or where the kernel has none.
  uint64_t uniqueMountId = 0;
  // Backed by a block device, a network share, or a FUSE mount whose source
  // names a node under /dev.
  bool isVolume = false;
  // Absent for a network share and such a FUSE mount.
  std::optional<BlockDisk> disk;
  // Absent when the disk's flag cannot be read.
  std::optional<bool> removable;
  // The label, else the last part of the mount path.
  std::string description;
};

// Looks the facts of mount up on the system under root.
MountFacts MakeFacts(const std::string& root, const mountinfo::Mount& mount, VolumeLabels& labels);

class MountFactsCache {
 public:
  // Starts afresh when the passes move to another root (test trees).
  void UseRoot(const std::string& root);
  // Drops the facts of every mount that is not in table, the mount table as
  // a pass has just read it.
  void KeepOnly(const std::vector<mountinfo::Mount>& table);
  // The kept facts of mount, or those make() gives, kept from now on.
  template <typename Make>
  std::shared_ptr<MountFacts> FactsOf(const mountinfo::Mount& mount, Make make) {
    std::shared_ptr<MountFacts>& kept = facts_[KeyOf(mount)];
    if (!kept || !MadeFor(*kept, mount)) kept = std::make_shared<MountFacts>(make());
    return kept;
  }

 private:
  using Key = std::tuple<unsigned, unsigned, unsigned>;
  static Key KeyOf(const mountinfo::Mount& mount);
  static bool MadeFor(const MountFacts& facts, const mountinfo::Mount& mount);

  std::string root_;
  std::map<Key, std::shared_ptr<MountFacts>> facts_;
};

}  // namespace reader::linuxfs

#endif  // MODULES_WV_DRIVE_READER_SRC_LINUX_MOUNT_FACTS_H_
