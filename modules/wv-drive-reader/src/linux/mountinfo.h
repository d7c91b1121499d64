// One line of /proc/<pid>/mountinfo, parsed without touching the system.
#ifndef MODULES_WV_DRIVE_READER_SRC_LINUX_MOUNTINFO_H_
#define MODULES_WV_DRIVE_READER_SRC_LINUX_MOUNTINFO_H_

#include <optional>
#include <string>
#include <string_view>

namespace reader::mountinfo {

// Texts are decoded (the kernel writes space, tab, newline and backslash as
// \040, \011, \012 and \134); they are bytes, not necessarily UTF-8.
struct Mount {
  // The mount's number: unique among the mounts of the moment, and given to
  // a later mount once this one has gone.
  unsigned id = 0;
  unsigned major = 0;
  unsigned minor = 0;
  // The folder of the file system that is mounted: "/" unless a folder was
  // bind-mounted (or a btrfs subvolume).
  std::string root;
  std::string mountPoint;
  std::string fsType;
  std::string source;
  std::string superOptions;
};

// Absent for a line that does not have the kernel's shape.
std::optional<Mount> ParseLine(std::string_view line);

// \ooo (three octal digits, at most \377) becomes that byte; any other
// backslash stays as it is.
std::string DecodeOctalEscapes(std::string_view text);

}  // namespace reader::mountinfo

#endif  // MODULES_WV_DRIVE_READER_SRC_LINUX_MOUNTINFO_H_
