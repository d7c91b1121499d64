// Starting the file-system query helper (statfs_query_main.cc), the program
// built next to this module's .node file, for one path.
#ifndef MODULES_WV_DRIVE_READER_SRC_LINUX_QUERY_HELPER_H_
#define MODULES_WV_DRIVE_READER_SRC_LINUX_QUERY_HELPER_H_

#include <sys/types.h>

#include <string>
#include <variant>

namespace reader::linuxfs {

// The helper's process, or why it could not be started (a text for the
// volume's record that names the helper's path).
using HelperStart = std::variant<pid_t, std::string>;

// The helper gets path, /dev/null as stdin, stdout and stderr, answerFd as
// its answer descriptor, an empty environment, default signal dispositions
// and an empty signal mask; nothing else of this process.
HelperStart StartQueryHelper(const std::string& path, int answerFd);

}  // namespace reader::linuxfs

#endif  // MODULES_WV_DRIVE_READER_SRC_LINUX_QUERY_HELPER_H_
