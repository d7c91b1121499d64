// Free space and the read-only flag of a mounted file system: asked directly,
// or with a bound on the wait where the statfs can block for good (a dead
// network or FUSE share; query_route.h says which).
#ifndef MODULES_WV_DRIVE_READER_SRC_FILESYSTEM_QUERY_H_
#define MODULES_WV_DRIVE_READER_SRC_FILESYSTEM_QUERY_H_

#include <chrono>
#include <optional>
#include <string>

namespace reader::linuxfs {

struct FileSystemAnswer {
  // The system's text for a failed query, or the timeout's.
  std::optional<std::string> error;
  // f_bavail * f_frsize: free for unprivileged users.
  double availableBytes = 0;
  bool readOnly = false;
};

// On the calling thread: for file systems the kernel answers by itself.
FileSystemAnswer QueryFileSystemHere(const std::string& path);

// In the file-system query helper, a process of its own (query_helper.h), so
// that one stuck in the kernel holds neither the caller nor the exit of this
// process (a thread stuck in a FUSE request would), nor anything this process
// owns. After a timeout, the same path answers the timeout at once until its
// stuck query has ended. A helper that cannot be started gives a record that
// says so.
FileSystemAnswer QueryFileSystemInHelper(const std::string& path,
                                         std::chrono::milliseconds timeout);

}  // namespace reader::linuxfs

#endif  // MODULES_WV_DRIVE_READER_SRC_FILESYSTEM_QUERY_H_
