// The drive reader: one pass over the mounted volumes on a worker thread per
// accepted request, its records delivered as one array to a JavaScript
// callback on the JavaScript thread.
#ifndef MODULES_WV_DRIVE_READER_SRC_READER_H_
#define MODULES_WV_DRIVE_READER_SRC_READER_H_

#include <nan.h>
#include <uv.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wv/callback.h>

namespace reader {

// One drive record: complete, or an error record that keeps the fields
// filled before the failing step.
struct driveInfo {
  std::string path;
  std::string device;
  std::string description;
  double size = 0;
  bool readonly = false;
  bool usb = false;
  bool removable = false;
  bool hasError = false;
  std::string error;
};

using ResponseList = std::vector<std::unique_ptr<driveInfo>>;

inline constexpr char deviceProtocolKey[] = "DADeviceProtocol";
inline constexpr char USB[] = "USB";

inline constexpr char volumeNameFailure[] = "Could not obtain volumeName. Return value: ";
inline constexpr char isRemovableFailure[] = "Could not obtain isRemovable. Return value: ";
inline constexpr char isReadOnlyFailure[] = "Could not obtain isReadOnly. Return value: ";
inline constexpr char startFailure[] = "Could not start the drive enumeration: ";

// A detached worker may still be appending or sending while the process
// exits, or after the environment that loaded the module has ended, so the
// state it shares is never destroyed: these refer to objects that live until
// the process is gone (the module itself stays loaded until then).
extern std::mutex& asyncMutex;
extern ResponseList& responseList;
extern uv_async_t async;

// JavaScript thread only.
extern wv::PersistentCallback& callback;
extern bool requestInProcess;
extern bool asyncHandleInitialized;

// "/dev/" and the whole-disk prefix of a BSD name: cut before the first 's'
// at index 5 or later.
std::string DeviceFromBsdName(const std::string& bsdName);

// Worker thread: one enumeration pass, then one send on async.
void FindDrives();
void PushErroredDriveInfo(std::unique_ptr<driveInfo> record, std::string message);
// The worker's side of the delivery. Both hold asyncMutex only briefly, and
// do nothing once the environment has been torn down.
void AppendRecord(std::unique_ptr<driveInfo> record);
void SignalDelivery();

// JavaScript thread.
void ReadDrives(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info);
void AsyncCallbackHandler(uv_async_t* handle);
void InvokeCallback(std::vector<const driveInfo*> records);

// What the enumeration needs of the platform, in its own words. One provider
// per platform is linked in; tests link a scripted one.
namespace platform {

// The free-size attribute of a volume's file system.
struct FileSystemAttributes {
  // Set when the query failed: the text for the user.
  std::optional<std::string> error;
  // 0 when the attribute is missing.
  double freeSize = 0;
  // The volume was unmounted while the pass ran: what its path answers now
  // is another volume's, and the volume is not reported.
  bool gone = false;
};

// The disk that holds a volume, where the system can name one.
struct Disk {
  // Absent when there is no description or it has no protocol entry.
  std::optional<std::string> deviceProtocol;
  std::optional<std::string> bsdName;
};

// One read of a volume's resource value. The system answers with a yes/no of
// its own, a value or none, and an error or none; the enumeration tests the
// error first and the value second.
template <typename Value>
struct ResourceValue {
  bool returned = false;
  std::optional<Value> value;
  std::optional<std::string> error;
};

// One visible mounted volume, valid during the visit that passes it.
class Volume {
 public:
  virtual ~Volume() = default;
  virtual bool IsRoot() = 0;
  // UTF-8 where the system gives text; mount paths on Linux are bytes.
  virtual std::string Path() = 0;
  virtual FileSystemAttributes QueryFileSystem() = 0;
  // Absent when the system has no disk for the volume (on macOS: no
  // disk-arbitration session or disk).
  virtual std::optional<Disk> FindDisk() = 0;
  virtual ResourceValue<std::string> VolumeName() = 0;
  virtual ResourceValue<bool> IsRemovable() = 0;
  virtual ResourceValue<bool> IsReadOnly() = 0;
};

// Visits the visible mounted volumes in the system's order; nothing when the
// system gives no list.
void ForEachMountedVolume(const std::function<void(Volume&)>& visit);

// Runs entry on a new detached thread. The reason, when none could be started.
std::optional<std::string> StartDetachedThread(void (*entry)());

}  // namespace platform
}  // namespace reader

#endif  // MODULES_WV_DRIVE_READER_SRC_READER_H_
