// Linux: the mounts of /proc/self/mountinfo in file order, each mount point
// queried through one descriptor (bounded where query_route.h says) and
// checked against its mount, and what a mount keeps (mount_facts.h) kept
// between passes.
#include "src/linux/reader_linux.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <wv/immortal.h>

#include "src/linux/filesystem_query.h"
#include "src/linux/linux_files.h"
#include "src/linux/mount_facts.h"
#include "src/linux/mountinfo.h"
#include "src/linux/query_route.h"

namespace reader::linuxfs {
namespace {

using platform::ResourceValue;

// Passes run one after another; one may still be running while the process
// exits.
wv::Immortal<std::mutex> cacheMutex;
wv::Immortal<MountFactsCache> cache;

// Once a volume is unmounted (lazily, or between reading the table and the
// query), its mount point answers for the file system under it. The answer
// is the mount's own when it came through that very mount (where the kernel
// numbers mounts, from Linux 5.8; an answer that named the unique number the
// facts kept has no mountinfo number, and QueryFileSystem checks it) and from
// its device; btrfs answers with a device of each subvolume's own, which
// mountinfo does not show.
bool AnswersForMount(const FileSystemAnswer& answer, const mountinfo::Mount& mount) {
  if (answer.mountId != 0 && answer.mountId != mount.id) return false;
  if (mount.fsType == "btrfs") return true;
  return answer.deviceMajor == mount.major && answer.deviceMinor == mount.minor;
}

template <typename Value>
ResourceValue<Value> Present(Value value) {
  ResourceValue<Value> read;
  read.returned = true;
  read.value = std::move(value);
  return read;
}

// What one pass shares between its volumes.
struct Pass {
  explicit Pass(const System& system)
      : system(system),
        labels(system.root),
        bounded(system.queryTimeout, system.queryHelperLimit) {}
  const System& system;
  VolumeLabels labels;
  BoundedQueries bounded;
};

class LinuxVolume : public platform::Volume {
 public:
  LinuxVolume(Pass& pass, const mountinfo::Mount& mount, std::shared_ptr<MountFacts> facts,
              std::optional<size_t> boundedQuery)
      : pass_(pass), mount_(mount), facts_(std::move(facts)), boundedQuery_(boundedQuery) {}

  bool IsRoot() override { return IsRootMount(mount_); }

  std::string Path() override { return mount_.mountPoint; }

  platform::FileSystemAttributes QueryFileSystem() override {
    FileSystemAnswer answer =
        boundedQuery_
            ? pass_.bounded.Answer(*boundedQuery_)
            : QueryFileSystemHere(pass_.system.root + mount_.mountPoint, facts_->uniqueMountId);
    if (answer.error) return {answer.error};
    platform::FileSystemAttributes gone;
    gone.gone = true;
    if (!pass_.system.mountPointsAreFolders && !AnswersForMount(answer, mount_)) return gone;
    // The same number and device, but not the mount the facts were made for:
    // that one went and another came between two passes.
    if (facts_->uniqueMountId != 0 && answer.uniqueMountId != facts_->uniqueMountId) {
      *facts_ = MakeFacts(pass_.system.root, mount_, pass_.labels);
      if (!facts_->isVolume) return gone;
    }
    facts_->uniqueMountId = answer.uniqueMountId;
    readOnly_ = answer.readOnly;
    return {std::nullopt, answer.availableBytes};
  }

  // A network share has no disk. The kernel's name of the whole disk is its
  // node's name under /dev; a mapped or md volume's own node is its disk.
  std::optional<platform::Disk> FindDisk() override {
    if (!facts_->disk) return std::nullopt;
    platform::Disk disk;
    disk.device = "/dev/" + facts_->disk->diskName;
    disk.usb = facts_->disk->usb;
    return disk;
  }

  ResourceValue<std::string> VolumeName() override { return Present(facts_->description); }

  // A disk whose flag cannot be read gives no value.
  ResourceValue<bool> IsRemovable() override {
    if (!facts_->removable) return {};
    return Present(*facts_->removable);
  }

  ResourceValue<bool> IsReadOnly() override { return Present(readOnly_); }

 private:
  Pass& pass_;
  const mountinfo::Mount& mount_;
  std::shared_ptr<MountFacts> facts_;
  const std::optional<size_t> boundedQuery_;
  bool readOnly_ = false;
};

struct PlannedVolume {
  const mountinfo::Mount* mount;
  std::shared_ptr<MountFacts> facts;
  std::optional<size_t> boundedQuery;
};

}  // namespace

System Resolved(const System& given) {
  System system = given;
  if (!system.root.empty()) system.root = RealPath(system.root).value_or(system.root);
  return system;
}

std::vector<mountinfo::Mount> ReadMountTable(const std::string& root) {
  std::vector<mountinfo::Mount> mounts;
  const std::string table = ReadWhole(root + "/proc/self/mountinfo");
  mounts.reserve(static_cast<size_t>(std::count(table.begin(), table.end(), '\n')) + 1);
  for (std::string_view rest = table; !rest.empty();) {
    const size_t end = std::min(rest.find('\n'), rest.size());
    if (std::optional<mountinfo::Mount> mount = mountinfo::ParseLine(rest.substr(0, end))) {
      mounts.push_back(std::move(*mount));
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return mounts;
}

bool IsRootMount(const mountinfo::Mount& mount) { return mount.mountPoint == "/"; }

bool MountsWholeFileSystem(const mountinfo::Mount& mount) {
  if (mount.root == "/") return true;
  if (mount.fsType != "btrfs") return false;
  std::string_view options = mount.superOptions;
  while (!options.empty()) {
    const size_t comma = options.find(',');
    std::string_view option = options.substr(0, comma);
    if (option == "subvol=" + mount.root) return true;
    if (comma == std::string_view::npos) break;
    options.remove_prefix(comma + 1);
  }
  return false;
}

void ForEachVolume(const System& given, const std::function<void(platform::Volume&)>& visit) {
  const System system = Resolved(given);
  // Read at once: the table may change while the volumes are visited.
  const std::vector<mountinfo::Mount> mounts = ReadMountTable(system.root);
  std::lock_guard<std::mutex> lock(*cacheMutex);
  cache->UseRoot(system.root);
  cache->KeepOnly(mounts);
  Pass pass(system);
  std::vector<PlannedVolume> volumes;
  for (const mountinfo::Mount& mount : mounts) {
    if (!MountsWholeFileSystem(mount)) continue;
    std::shared_ptr<MountFacts> facts =
        cache->FactsOf(mount, [&] { return MakeFacts(system.root, mount, pass.labels); });
    if (facts->isVolume) volumes.push_back({&mount, std::move(facts), std::nullopt});
  }
  // All bounded queries at once, before the first volume is visited.
  const QueryRoute route(mounts);
  for (PlannedVolume& volume : volumes) {
    if (!IsRootMount(*volume.mount) && route.NeedsBound(*volume.mount)) {
      volume.boundedQuery = pass.bounded.Start(system.root + volume.mount->mountPoint);
    }
  }
  for (PlannedVolume& volume : volumes) {
    LinuxVolume linuxVolume(pass, *volume.mount, volume.facts, volume.boundedQuery);
    visit(linuxVolume);
  }
}

}  // namespace reader::linuxfs
