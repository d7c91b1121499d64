// The enumeration pass, written once over the platform interface.
#include "reader.h"

#include <utility>

namespace reader {
namespace {

// The error record's message for a read that failed, or nothing when the read
// gave a value. The read's own yes/no only picks the word in the message.
template <typename Value>
std::optional<std::string> ReadFailure(const platform::ResourceValue<Value>& read,
                                       const char* noValueText) {
  if (read.error) return read.error;
  if (!read.value) return std::string(noValueText) + (read.returned ? "YES" : "NO");
  return std::nullopt;
}

// Appends a complete record, an error record, or nothing for a volume that
// is passed over.
void ReportVolume(platform::Volume& volume) {
  if (volume.IsRoot()) return;
  auto record = std::make_unique<driveInfo>();
  record->path = volume.Path();

  platform::FileSystemAttributes attributes = volume.QueryFileSystem();
  if (attributes.error) return PushErroredDriveInfo(std::move(record), *attributes.error);
  if (attributes.gone) return;
  record->size = attributes.freeSize;
  if (record->size == 0) return;

  if (std::optional<platform::Disk> disk = volume.FindDisk()) {
    record->usb = disk->deviceProtocol == std::string(USB);
    if (!disk->bsdName) return;
    record->device = DeviceFromBsdName(*disk->bsdName);
  }

  platform::ResourceValue<std::string> name = volume.VolumeName();
  if (auto failure = ReadFailure(name, volumeNameFailure)) {
    return PushErroredDriveInfo(std::move(record), *failure);
  }
  record->description = *name.value;

  platform::ResourceValue<bool> removable = volume.IsRemovable();
  if (auto failure = ReadFailure(removable, isRemovableFailure)) {
    return PushErroredDriveInfo(std::move(record), *failure);
  }
  record->removable = *removable.value;

  platform::ResourceValue<bool> readOnly = volume.IsReadOnly();
  if (auto failure = ReadFailure(readOnly, isReadOnlyFailure)) {
    return PushErroredDriveInfo(std::move(record), *failure);
  }
  record->readonly = *readOnly.value;
  AppendRecord(std::move(record));
}

}  // namespace

std::string DeviceFromBsdName(const std::string& bsdName) {
  // The first five characters are not searched; no 's' keeps the name whole.
  return "/dev/" + bsdName.substr(0, bsdName.find('s', 5));
}

void PushErroredDriveInfo(std::unique_ptr<driveInfo> record, std::string message) {
  record->hasError = true;
  record->error = std::move(message);
  AppendRecord(std::move(record));
}

void FindDrives() {
  platform::ForEachMountedVolume(ReportVolume);
  SignalDelivery();
}

}  // namespace reader
