#include "filesystem_query.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <variant>

#include <wv/posix/descriptors.h>

#include "detached_thread.h"
#include "query_helper.h"
#include "statfs_answer.h"

namespace reader::linuxfs {
namespace {

// Paths whose query outlived its wait, with a reaper still waiting for the
// helper. Never destroyed: a reaper may finish while the process exits.
std::mutex& stuckMutex = *new std::mutex();
std::set<std::string>& stuckPaths = *new std::set<std::string>();

bool IsStuck(const std::string& path) {
  std::lock_guard<std::mutex> lock(stuckMutex);
  return stuckPaths.count(path) != 0;
}

void WaitForExit(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void ReapLater(pid_t child, const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(stuckMutex);
    stuckPaths.insert(path);
  }
  auto reap = [child, path] {
    WaitForExit(child);
    std::lock_guard<std::mutex> lock(stuckMutex);
    stuckPaths.erase(path);
  };
  // Without a reaper the helper stays a zombie once it ends; the path stays
  // marked, so no second helper is started for it.
  StartDetached(reap);
}

// False when the answer did not come in time.
bool WaitForAnswer(int fd, std::chrono::milliseconds timeout, StatfsAnswer* answer) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char* bytes = reinterpret_cast<char*>(answer);
  size_t got = 0;
  while (got < sizeof(*answer)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{fd, POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t step = read(fd, bytes + got, sizeof(*answer) - got);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      // The helper died without answering.
      *answer = StatfsAnswer{};
      answer->error = EIO;
      return true;
    }
    got += static_cast<size_t>(step);
  }
  return true;
}

FileSystemAnswer Failed(std::string text) {
  FileSystemAnswer result;
  result.error = std::move(text);
  return result;
}

FileSystemAnswer FromAnswer(const StatfsAnswer& answer) {
  if (answer.error != 0) return Failed(std::strerror(answer.error));
  FileSystemAnswer result;
  result.availableBytes =
      static_cast<double>(answer.availableBlocks) * static_cast<double>(answer.fragmentSize);
  result.readOnly = answer.readOnly != 0;
  return result;
}

FileSystemAnswer TimedOut(std::chrono::milliseconds timeout) {
  return Failed("The file system did not answer within " + std::to_string(timeout.count()) + " ms");
}

}  // namespace

FileSystemAnswer QueryFileSystemHere(const std::string& path) {
  return FromAnswer(QueryStatfs(path.c_str()));
}

FileSystemAnswer QueryFileSystemInHelper(const std::string& path,
                                         std::chrono::milliseconds timeout) {
  if (IsStuck(path)) return TimedOut(timeout);
  int ends[2];
  // Close-on-exec: no other child of this process may hold the pipe.
  if (pipe2(ends, O_CLOEXEC) != 0) return Failed(std::strerror(errno));
  const wv::UniqueFd readEnd(ends[0]);
  HelperStart started;
  {
    // This process keeps no write end, so a helper that dies unanswered
    // reads as the end of the pipe.
    const wv::UniqueFd writeEnd(ends[1]);
    started = StartQueryHelper(path, writeEnd.get());
  }
  if (auto* reason = std::get_if<std::string>(&started)) return Failed(std::move(*reason));
  const pid_t helper = std::get<pid_t>(started);
  StatfsAnswer answer;
  if (!WaitForAnswer(readEnd.get(), timeout, &answer)) {
    ReapLater(helper, path);
    return TimedOut(timeout);
  }
  WaitForExit(helper);
  return FromAnswer(answer);
}

}  // namespace reader::linuxfs
