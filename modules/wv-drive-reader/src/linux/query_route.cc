#include "query_route.h"

namespace reader::linuxfs {
namespace {

constexpr std::string_view kNetworkFileSystems[] = {
    "nfs",  "nfs4", "cifs",   "smb3",       "smbfs",          "ncpfs",     "afs",   "coda",
    "ceph", "9p",   "lustre", "fuse.sshfs", "fuse.glusterfs", "glusterfs", "davfs", "fuse.rclone",
};

// The kernel shows a FUSE mount's subtype after a dot: fuse.sshfs,
// fuseblk.ntfs-3g.
constexpr std::string_view kFuseTypes[] = {"fuse", "fuseblk"};

constexpr std::string_view kOtherWaitingFileSystems[] = {"virtiofs", "gfs2", "ocfs2"};

bool IsFuse(std::string_view type) {
  for (std::string_view fuse : kFuseTypes) {
    if (type == fuse ||
        (type.starts_with(fuse) && type.size() > fuse.size() && type[fuse.size()] == '.')) {
      return true;
    }
  }
  return false;
}

// Mount points are canonical: no trailing slash but for "/".
bool IsAtOrAbove(std::string_view upper, std::string_view path) {
  if (upper == "/" || path == upper) return true;
  return path.starts_with(upper) && path.size() > upper.size() && path[upper.size()] == '/';
}

}  // namespace

bool IsNetworkFileSystem(std::string_view type) {
  for (std::string_view network : kNetworkFileSystems) {
    if (type == network) return true;
  }
  return false;
}

bool WaitsOnAnotherParty(std::string_view type) {
  if (IsNetworkFileSystem(type) || IsFuse(type)) return true;
  for (std::string_view other : kOtherWaitingFileSystems) {
    if (type == other) return true;
  }
  return false;
}

QueryRoute::QueryRoute(const std::vector<mountinfo::Mount>& mounts) {
  for (const mountinfo::Mount& mount : mounts) {
    if (WaitsOnAnotherParty(mount.fsType)) waitingMountPoints_.push_back(mount.mountPoint);
  }
}

bool QueryRoute::NeedsBound(const mountinfo::Mount& mount) const {
  if (WaitsOnAnotherParty(mount.fsType)) return true;
  for (const std::string& waiting : waitingMountPoints_) {
    if (IsAtOrAbove(waiting, mount.mountPoint)) return true;
  }
  return false;
}

}  // namespace reader::linuxfs
