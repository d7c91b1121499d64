#include "filesystem_query.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "detached_thread.h"

namespace reader::linuxfs {
namespace {

// What statfs gave (the child writes it back): its errno, or 0 and the result.
struct StatfsResult {
  int error = 0;
  struct statfs stats {};
};

// Paths whose query outlived its wait, with a reaper still waiting for the
// child. Never destroyed: a reaper may finish while the process exits.
std::mutex& stuckMutex = *new std::mutex();
std::set<std::string>& stuckPaths = *new std::set<std::string>();

bool IsStuck(const std::string& path) {
  std::lock_guard<std::mutex> lock(stuckMutex);
  return stuckPaths.count(path) != 0;
}

void ReapLater(pid_t child, const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(stuckMutex);
    stuckPaths.insert(path);
  }
  auto reap = [child, path] {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(stuckMutex);
    stuckPaths.erase(path);
  };
  // Without a reaper the child stays a zombie once it ends; the path stays
  // marked, so no second child is forked for it.
  StartDetached(reap);
}

// Only async-signal-safe calls between fork and _exit.
[[noreturn]] void RunChild(const char* path, int answerFd) {
  StatfsResult answer;
  if (statfs(path, &answer.stats) != 0) answer.error = errno;
  const char* bytes = reinterpret_cast<const char*>(&answer);
  size_t written = 0;
  while (written < sizeof(answer)) {
    const ssize_t step = write(answerFd, bytes + written, sizeof(answer) - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) break;
    written += static_cast<size_t>(step);
  }
  _exit(0);
}

// False when the answer did not come in time.
bool WaitForAnswer(int fd, std::chrono::milliseconds timeout, StatfsResult* answer) {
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
      // The child died without answering.
      answer->error = EIO;
      return true;
    }
    got += static_cast<size_t>(step);
  }
  return true;
}

FileSystemAnswer FromStats(const StatfsResult& answer) {
  FileSystemAnswer result;
  if (answer.error != 0) {
    result.error = std::strerror(answer.error);
    return result;
  }
  result.availableBytes =
      static_cast<double>(answer.stats.f_bavail) * static_cast<double>(answer.stats.f_frsize);
  result.readOnly = (answer.stats.f_flags & ST_RDONLY) != 0;
  return result;
}

FileSystemAnswer TimedOut(std::chrono::milliseconds timeout) {
  FileSystemAnswer result;
  result.error = "The file system did not answer within " + std::to_string(timeout.count()) + " ms";
  return result;
}

}  // namespace

FileSystemAnswer QueryFileSystemHere(const std::string& path) {
  StatfsResult answer;
  if (statfs(path.c_str(), &answer.stats) != 0) answer.error = errno;
  return FromStats(answer);
}

FileSystemAnswer QueryFileSystemInChild(const std::string& path,
                                        std::chrono::milliseconds timeout) {
  if (IsStuck(path)) return TimedOut(timeout);
  int answerPipe[2];
  if (pipe2(answerPipe, O_CLOEXEC) != 0) return FromStats(StatfsResult{errno, {}});
  const pid_t child = fork();
  if (child == 0) RunChild(path.c_str(), answerPipe[1]);
  close(answerPipe[1]);
  if (child < 0) {
    close(answerPipe[0]);
    return FromStats(StatfsResult{errno, {}});
  }
  StatfsResult answer;
  const bool answered = WaitForAnswer(answerPipe[0], timeout, &answer);
  close(answerPipe[0]);
  if (!answered) {
    ReapLater(child, path);
    return TimedOut(timeout);
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return FromStats(answer);
}

}  // namespace reader::linuxfs
