// Linux: the mounts of /proc/self/mountinfo in file order, free space and the
// read-only flag from statfs (bounded where query_route.h says), the disk from
// /sys/dev/block and /sys/class/block, labels from udev's /dev/disk/by-label
// or libblkid.
#include "reader_linux.h"

#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wv/utf8.h>

#include "filesystem_query.h"
#include "mountinfo.h"
#include "query_route.h"

namespace reader::linuxfs {
namespace {

using platform::ResourceValue;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string DirName(const std::string& path) { return path.substr(0, path.rfind('/')); }

bool Exists(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0;
}

std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// The target of a symbolic link as written; absent when path is not one.
std::optional<std::string> ReadLink(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t length = readlink(path.c_str(), target, sizeof(target));
  if (length < 0) return std::nullopt;
  if (static_cast<size_t>(length) == sizeof(target)) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  return std::string(target, static_cast<size_t>(length));
}

// "." and ".." taken away by their names alone: right where no folder on the
// way is a link, as in sysfs.
std::string Normalize(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  std::string normal;
  for (std::string_view part : parts) normal.append("/").append(part);
  return normal.empty() ? "/" : normal;
}

// The device folder that a /sys/dev/block or /sys/class/block entry names.
// The kernel's links there point straight into /sys/devices, so one readlink
// resolves them (realpath() would make one system call per component).
std::optional<std::string> SysfsFolder(const std::string& entry) {
  if (std::optional<std::string> target = ReadLink(entry)) {
    if (!target->empty() && target->front() == '/') return Normalize(*target);
    return Normalize(DirName(entry) + "/" + *target);
  }
  if (errno == EINVAL) return entry;  // a folder itself, not a link
  return std::nullopt;
}

std::optional<std::string> ReadFirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  return line;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(std::move(line));
  return lines;
}

// A btrfs subvolume shows its own path as the mount's root; that is the
// whole file system of the mount, not a bind-mounted folder.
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

// The root hubs of the USB buses are the usbN folders of a device path.
bool PassesThroughUsbBus(std::string_view devicePath) {
  const size_t devices = devicePath.find("/sys/devices/");
  if (devices == std::string_view::npos) return false;
  std::string_view rest = devicePath.substr(devices);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (part.size() > 3 && StartsWith(part, "usb") &&
        part.find_first_not_of("0123456789", 3) == std::string_view::npos) {
      return true;
    }
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return false;
}

struct BlockDisk {
  // Kernel name of the mount's own device (sdb1), and of its whole disk (sdb).
  std::string partitionName;
  std::string diskName;
  // The whole disk's folder in /sys/devices, resolved.
  std::string diskFolder;
  bool usb = false;
};

std::optional<BlockDisk> DiskOfSysfsEntry(const std::string& entry) {
  std::optional<std::string> folder = SysfsFolder(entry);
  if (!folder) return std::nullopt;
  BlockDisk disk;
  disk.partitionName = BaseName(*folder);
  disk.diskFolder = Exists(*folder + "/partition") ? DirName(*folder) : *folder;
  disk.diskName = BaseName(disk.diskFolder);
  disk.usb = PassesThroughUsbBus(disk.diskFolder);
  return disk;
}

std::string DeviceNumber(unsigned major, unsigned minor) {
  return std::to_string(major) + ":" + std::to_string(minor);
}

// The source when it is a block device node (btrfs and fuseblk show an
// anonymous number in mountinfo), else the mountinfo number. Only sources
// under /dev are looked at: any other path might sit on a dead share. Major
// 0 numbers no block device: the pseudo file systems cost no system call.
std::optional<BlockDisk> FindBlockDisk(const System& system, const mountinfo::Mount& mount) {
  const std::string sys = system.root + "/sys";
  if (StartsWith(mount.source, "/dev/")) {
    const std::string source = system.root + mount.source;
    struct stat node;
    if (stat(source.c_str(), &node) == 0 && S_ISBLK(node.st_mode)) {
      const std::string number = DeviceNumber(major(node.st_rdev), minor(node.st_rdev));
      if (auto disk = DiskOfSysfsEntry(sys + "/dev/block/" + number)) return disk;
    }
    // A link such as /dev/mapper/* or /dev/disk/by-uuid/* ends at a node
    // named after the kernel's name.
    std::optional<std::string> resolved = RealPath(source);
    if (resolved && StartsWith(*resolved, system.root + "/dev/")) {
      if (auto disk = DiskOfSysfsEntry(sys + "/class/block/" + BaseName(*resolved))) return disk;
    }
  }
  if (mount.major == 0) return std::nullopt;
  return DiskOfSysfsEntry(sys + "/dev/block/" + DeviceNumber(mount.major, mount.minor));
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// udev writes the bytes it does not allow in a link name as \xNN.
std::string DecodeUdevEscapes(std::string_view name) {
  std::string decoded;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && name.size() - i >= 4 && name[i + 1] == 'x' &&
        HexValue(name[i + 2]) >= 0 && HexValue(name[i + 3]) >= 0) {
      decoded.push_back(static_cast<char>(HexValue(name[i + 2]) * 16 + HexValue(name[i + 3])));
      i += 3;
    } else {
      decoded.push_back(name[i]);
    }
  }
  return decoded;
}

// A label that is not UTF-8 is not used: the next source names the volume.
std::optional<std::string> UsableLabel(std::string label) {
  if (label.empty() || !wv::IsValidUtf8(label)) return std::nullopt;
  return label;
}

class Directory {
 public:
  explicit Directory(const std::string& path) : directory_(opendir(path.c_str())) {}
  ~Directory() {
    if (directory_ != nullptr) closedir(directory_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  // Empty at the end, and for a folder that could not be opened.
  std::optional<std::string> Next() {
    if (directory_ == nullptr) return std::nullopt;
    while (dirent* entry = readdir(directory_)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        return std::string(entry->d_name);
      }
    }
    return std::nullopt;
  }

 private:
  DIR* directory_;
};

// udev's /dev/disk/by-label, read once per pass, when the first volume asks.
// udev points each link straight at its node ("../../sdb1"); where two links
// name one device, the first in the folder's order counts.
class UdevLabels {
 public:
  explicit UdevLabels(std::string folder) : folder_(std::move(folder)) {}
  UdevLabels(const UdevLabels&) = delete;
  UdevLabels& operator=(const UdevLabels&) = delete;

  std::optional<std::string> Find(const std::string& device) {
    if (!read_) Read();
    auto found = labelOfDevice_.find(device);
    if (found == labelOfDevice_.end()) return std::nullopt;
    return UsableLabel(found->second);
  }

 private:
  void Read() {
    read_ = true;
    Directory links(folder_);
    while (std::optional<std::string> link = links.Next()) {
      if (std::optional<std::string> target = ReadLink(folder_ + *link)) {
        labelOfDevice_.emplace(BaseName(*target), DecodeUdevEscapes(*link));
      }
    }
  }

  const std::string folder_;
  bool read_ = false;
  std::unordered_map<std::string, std::string> labelOfDevice_;
};

// libblkid's low-level probe, loaded at run time so that the module loads
// where util-linux's library is missing. The library stays loaded: a pass
// may still be running while the process exits.
struct Blkid {
  using Probe = struct blkid_struct_probe*;
  Probe (*newProbeFromFilename)(const char* filename);
  int (*doSafeprobe)(Probe probe);
  int (*probeLookupValue)(Probe probe, const char* name, const char** data, size_t* length);
  void (*freeProbe)(Probe probe);
};

template <typename Function>
bool Bind(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

std::optional<Blkid> LoadBlkid() {
  void* library = dlopen("libblkid.so.1", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::nullopt;
  Blkid blkid;
  if (Bind(library, "blkid_new_probe_from_filename", &blkid.newProbeFromFilename) &&
      Bind(library, "blkid_do_safeprobe", &blkid.doSafeprobe) &&
      Bind(library, "blkid_probe_lookup_value", &blkid.probeLookupValue) &&
      Bind(library, "blkid_free_probe", &blkid.freeProbe)) {
    return blkid;
  }
  dlclose(library);
  return std::nullopt;
}

std::optional<std::string> LabelFromBlkid(const std::string& deviceNode) {
  static const std::optional<Blkid> blkid = LoadBlkid();
  if (!blkid) return std::nullopt;
  Blkid::Probe probe = blkid->newProbeFromFilename(deviceNode.c_str());
  if (probe == nullptr) return std::nullopt;
  std::optional<std::string> label;
  const char* data = nullptr;
  if (blkid->doSafeprobe(probe) == 0 &&
      blkid->probeLookupValue(probe, "LABEL", &data, nullptr) == 0 && data != nullptr) {
    label = UsableLabel(data);
  }
  blkid->freeProbe(probe);
  return label;
}

template <typename Value>
ResourceValue<Value> Present(Value value) {
  ResourceValue<Value> read;
  read.returned = true;
  read.value = std::move(value);
  return read;
}

class LinuxVolume : public platform::Volume {
 public:
  LinuxVolume(const System& system, UdevLabels& labels, mountinfo::Mount mount,
              std::optional<BlockDisk> disk, bool boundedQuery)
      : system_(system),
        labels_(labels),
        mount_(std::move(mount)),
        disk_(std::move(disk)),
        boundedQuery_(boundedQuery) {}

  bool IsRoot() override { return mount_.mountPoint == "/"; }

  std::string Path() override { return mount_.mountPoint; }

  platform::FileSystemAttributes QueryFileSystem() override {
    const std::string path = system_.root + mount_.mountPoint;
    FileSystemAnswer answer = boundedQuery_ ? QueryFileSystemInHelper(path, system_.queryTimeout)
                                            : QueryFileSystemHere(path);
    if (answer.error) return {answer.error};
    readOnly_ = answer.readOnly;
    return {std::nullopt, answer.availableBytes};
  }

  // A network share has no disk.
  std::optional<platform::Disk> FindDisk() override {
    if (!disk_) return std::nullopt;
    platform::Disk disk;
    if (disk_->usb) disk.deviceProtocol = USB;
    disk.bsdName = disk_->diskName;
    return disk;
  }

  ResourceValue<std::string> VolumeName() override {
    if (disk_) {
      if (auto label = labels_.Find(disk_->partitionName)) return Present(*label);
      if (auto label = LabelFromBlkid(system_.root + "/dev/" + disk_->partitionName)) {
        return Present(*label);
      }
    }
    return Present(BaseName(mount_.mountPoint));
  }

  // A disk whose flag cannot be read gives no value.
  ResourceValue<bool> IsRemovable() override {
    if (!disk_) return Present(false);
    std::optional<std::string> flag = ReadFirstLine(disk_->diskFolder + "/removable");
    if (!flag) return {};
    return Present(*flag == "1");
  }

  ResourceValue<bool> IsReadOnly() override { return Present(readOnly_); }

 private:
  const System& system_;
  UdevLabels& labels_;
  mountinfo::Mount mount_;
  std::optional<BlockDisk> disk_;
  const bool boundedQuery_;
  bool readOnly_ = false;
};

}  // namespace

void ForEachVolume(const System& given, const std::function<void(platform::Volume&)>& visit) {
  System system = given;
  if (!system.root.empty()) system.root = RealPath(system.root).value_or(system.root);
  // Read at once: the table may change while the volumes are visited.
  std::vector<mountinfo::Mount> mounts;
  for (const std::string& line : ReadLines(system.root + "/proc/self/mountinfo")) {
    if (std::optional<mountinfo::Mount> mount = mountinfo::ParseLine(line)) {
      mounts.push_back(std::move(*mount));
    }
  }
  const QueryRoute route(mounts);
  UdevLabels labels(system.root + "/dev/disk/by-label/");
  for (mountinfo::Mount& mount : mounts) {
    if (!MountsWholeFileSystem(mount)) continue;
    std::optional<BlockDisk> disk;
    if (!IsNetworkFileSystem(mount.fsType)) {
      // Neither a disk nor a share: a pseudo or system-internal file system.
      disk = FindBlockDisk(system, mount);
      if (!disk) continue;
    }
    const bool bounded = route.NeedsBound(mount);
    LinuxVolume volume(system, labels, std::move(mount), std::move(disk), bounded);
    visit(volume);
  }
}

}  // namespace reader::linuxfs
