// statfs as the drive reader reads it, and the record in which the file-system
// query helper (statfs_query_main.cc) sends it back: one fixed-size record on
// one descriptor. Both ends are built from this header by the same build, so
// they share the record's layout.
#ifndef MODULES_WV_DRIVE_READER_SRC_STATFS_ANSWER_H_
#define MODULES_WV_DRIVE_READER_SRC_STATFS_ANSWER_H_

#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>

namespace reader::linuxfs {

// The helper's descriptor for its answer; 0 to 2 are /dev/null.
constexpr int kAnswerDescriptor = 3;

struct StatfsAnswer {
  // statfs's errno; 0 when the fields below hold its result.
  int32_t error = 0;
  // ST_RDONLY was set.
  uint32_t readOnly = 0;
  uint64_t availableBlocks = 0;  // f_bavail
  uint64_t fragmentSize = 0;     // f_frsize
};

inline StatfsAnswer QueryStatfs(const char* path) {
  StatfsAnswer answer;
  struct statfs stats {};
  if (statfs(path, &stats) != 0) {
    answer.error = errno;
    return answer;
  }
  answer.readOnly = (stats.f_flags & ST_RDONLY) != 0;
  answer.availableBlocks = stats.f_bavail;
  answer.fragmentSize = stats.f_frsize;
  return answer;
}

}  // namespace reader::linuxfs

#endif  // MODULES_WV_DRIVE_READER_SRC_STATFS_ANSWER_H_
