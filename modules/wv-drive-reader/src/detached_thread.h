// A detached POSIX thread for work that may outlive its caller's interest.
#ifndef MODULES_WV_DRIVE_READER_SRC_DETACHED_THREAD_H_
#define MODULES_WV_DRIVE_READER_SRC_DETACHED_THREAD_H_

#include <functional>
#include <optional>
#include <string>

namespace reader {

// The reason, when no thread could be started; body then has not run.
std::optional<std::string> StartDetached(std::function<void()> body);

}  // namespace reader

#endif  // MODULES_WV_DRIVE_READER_SRC_DETACHED_THREAD_H_
