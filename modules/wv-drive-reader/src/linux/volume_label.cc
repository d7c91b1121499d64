#include "src/linux/volume_label.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include <wv/immortal.h>
#include <wv/posix/descriptors.h>
#include <wv/posix/library.h>
#include <wv/utf8.h>

#include "src/linux/linux_files.h"

namespace reader::linuxfs {
namespace {

std::optional<std::string> UsableLabel(std::string label) {
  if (label.empty() || !wv::IsValidUtf8(label)) return std::nullopt;
  return label;
}

// The libblkid type names of the kernel's types where the two differ; a FUSE
// block file system (NTFS-3G, exFAT-FUSE) names none, and is probed for any.
std::optional<std::string> BlkidType(const std::string& fsType) {
  if (fsType == "ntfs3") return "ntfs";
  if (fsType == "msdos") return "vfat";
  if (fsType.starts_with("fuseblk")) return std::nullopt;
  return fsType;
}

// libblkid's low-level probe, asked for one type's label only, so a probe
// reads that type's superblock and nothing else. Loaded at run time, so that
// the module loads where util-linux's library is missing.
using BlkidProbe = struct blkid_struct_probe*;

struct BlkidLibrary {
  BlkidProbe (*newProbeFromFilename)(const char* filename);
  int (*setSuperblocksFlags)(BlkidProbe probe, int flags);
  int (*filterSuperblocksType)(BlkidProbe probe, int flag, char* names[]);
  int (*doSafeprobe)(BlkidProbe probe);
  int (*lookupValue)(BlkidProbe probe, const char* name, const char** data, size_t* length);
  void (*freeProbe)(BlkidProbe probe);
};

// blkid.h: BLKID_SUBLKS_LABEL, BLKID_FLTR_ONLYIN.
constexpr int kLabelOnly = 1 << 1;
constexpr int kOnlyIn = 2;

// Never closed: a pass may still run while the process exits.
const BlkidLibrary* Blkid() {
  static const wv::Immortal<wv::RuntimeLibrary<BlkidLibrary>> library(
      "libblkid.so.1", [](wv::DynamicLibrary& library, BlkidLibrary& l) {
        library.Find("blkid_new_probe_from_filename", &l.newProbeFromFilename);
        library.Find("blkid_probe_set_superblocks_flags", &l.setSuperblocksFlags);
        library.Find("blkid_probe_filter_superblocks_type", &l.filterSuperblocksType);
        library.Find("blkid_do_safeprobe", &l.doSafeprobe);
        library.Find("blkid_probe_lookup_value", &l.lookupValue);
        library.Find("blkid_free_probe", &l.freeProbe);
      });
  return library->Get();
}

std::optional<std::string> ProbeLabel(const std::string& node, const std::string& fsType) {
  const BlkidLibrary* blkid = Blkid();
  if (blkid == nullptr) return std::nullopt;
  // Fails without the right to open the node.
  BlkidProbe probe = blkid->newProbeFromFilename(node.c_str());
  if (probe == nullptr) return std::nullopt;
  std::optional<std::string> label;
  std::optional<std::string> type = BlkidType(fsType);
  char* types[] = {type ? type->data() : nullptr, nullptr};
  const char* data = nullptr;
  if (blkid->setSuperblocksFlags(probe, kLabelOnly) == 0 &&
      (!type || blkid->filterSuperblocksType(probe, kOnlyIn, types) == 0) &&
      blkid->doSafeprobe(probe) == 0 && blkid->lookupValue(probe, "LABEL", &data, nullptr) == 0 &&
      data != nullptr) {
    label = UsableLabel(data);
  }
  blkid->freeProbe(probe);
  return label;
}

// One "E:KEY=value" line of a udev database file.
std::optional<std::string> UdevProperty(const std::vector<std::string>& lines,
                                        std::string_view key) {
  for (const std::string& line : lines) {
    std::string_view entry = line;
    if (entry.starts_with("E:") && entry.substr(2, key.size()) == key &&
        entry.substr(2 + key.size(), 1) == "=") {
      return std::string(entry.substr(3 + key.size()));
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> VolumeLabels::Find(const BlockDisk& disk, const std::string& fsType) {
  if (auto label = FromLinks(disk.partitionName)) return label;
  if (auto label = FromUdevDatabase(disk)) return label;
  return ProbeLabel(root_ + "/dev/" + disk.partitionName, fsType);
}

// udev points each link straight at its node ("../../sdb1"); where two links
// name one device, the first in the folder's order counts.
std::optional<std::string> VolumeLabels::FromLinks(const std::string& deviceName) {
  if (!linksRead_) {
    linksRead_ = true;
    const std::string folder = root_ + "/dev/disk/by-label/";
    wv::DirectoryStream links(folder);
    while (std::optional<std::string> link = links.Next()) {
      if (std::optional<std::string> target = ReadLink(folder + *link)) {
        linkLabelOfDevice_.emplace(BaseName(*target), DecodeUdevEscapes(*link));
      }
    }
  }
  auto found = linkLabelOfDevice_.find(deviceName);
  if (found == linkLabelOfDevice_.end()) return std::nullopt;
  return UsableLabel(found->second);
}

// ID_FS_LABEL_ENC is the label byte for byte, escaped; ID_FS_LABEL is what
// older udev versions wrote alone, with blanks and other bytes they do not
// allow replaced.
std::optional<std::string> VolumeLabels::FromUdevDatabase(const BlockDisk& disk) {
  std::optional<std::string> number = ReadFirstLine(disk.partitionFolder + "/dev");
  if (!number) return std::nullopt;
  const std::vector<std::string> lines = ReadLines(root_ + "/run/udev/data/b" + *number);
  if (auto encoded = UdevProperty(lines, "ID_FS_LABEL_ENC")) {
    return UsableLabel(DecodeUdevEscapes(*encoded));
  }
  if (auto plain = UdevProperty(lines, "ID_FS_LABEL")) return UsableLabel(*plain);
  return std::nullopt;
}

}  // namespace reader::linuxfs
