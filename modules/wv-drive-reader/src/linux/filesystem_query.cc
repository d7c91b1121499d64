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

#include <wv/immortal.h>
#include <wv/posix/thread.h>

#include "query_helper.h"
#include "statfs_answer.h"

namespace reader::linuxfs {
namespace {

// Paths whose query outlived its wait, once for each reaper still waiting for
// its helper. Never destroyed: a reaper may finish while the process exits.
wv::Immortal<std::mutex> stuckMutex;
wv::Immortal<std::multiset<std::string>> stuckPaths;

bool IsStuck(const std::string& path) {
  std::lock_guard<std::mutex> lock(*stuckMutex);
  return stuckPaths->count(path) != 0;
}

void WaitForExit(pid_t child) {
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void ReapLater(pid_t child, const std::string& path) {
  {
    std::lock_guard<std::mutex> lock(*stuckMutex);
    stuckPaths->insert(path);
  }
  auto reap = [child, path] {
    WaitForExit(child);
    std::lock_guard<std::mutex> lock(*stuckMutex);
    stuckPaths->erase(stuckPaths->find(path));
  };
  // Without a reaper the helper stays a zombie once it ends; the path stays
  // marked, so no second helper is started for it.
  wv::StartDetached(reap);
}

// False when the answer did not come in time.
bool WaitForAnswer(int fd, std::chrono::steady_clock::time_point deadline, StatfsAnswer* answer) {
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
  result.deviceMajor = answer.deviceMajor;
  result.deviceMinor = answer.deviceMinor;
  result.mountId = answer.mountId;
  result.uniqueMountId = answer.uniqueMountId;
  return result;
}

FileSystemAnswer TimedOut(std::chrono::milliseconds timeout) {
  return Failed("The file system did not answer within " + std::to_string(timeout.count()) + " ms");
}

}  // namespace

FileSystemAnswer QueryFileSystemHere(const std::string& path) {
  return FromAnswer(QueryMountPoint(path.c_str()));
}

BoundedQueries::~BoundedQueries() {
  for (size_t index = 0; index < queries_.size(); ++index) {
    if (queries_[index].helper) Answer(index);
  }
}

size_t BoundedQueries::Start(const std::string& path) {
  Query& query = queries_.emplace_back();
  query.path = path;
  query.deadline = std::chrono::steady_clock::now() + timeout_;
  if (IsStuck(path)) {
    query.settled = TimedOut(timeout_);
    return queries_.size() - 1;
  }
  int ends[2];
  // Close-on-exec: no other child of this process may hold the pipe.
  if (pipe2(ends, O_CLOEXEC) != 0) {
    query.settled = Failed(std::strerror(errno));
    return queries_.size() - 1;
  }
  query.answerEnd.Reset(ends[0]);
  // This process keeps no write end, so a helper that dies unanswered reads
  // as the end of the pipe.
  const wv::UniqueFd writeEnd(ends[1]);
  HelperStart started = StartQueryHelper(path, writeEnd.get());
  if (auto* reason = std::get_if<std::string>(&started)) {
    query.settled = Failed(std::move(*reason));
  } else {
    query.helper = std::get<pid_t>(started);
  }
  return queries_.size() - 1;
}

FileSystemAnswer BoundedQueries::Answer(size_t index) {
  Query& query = queries_[index];
  if (!query.helper) return std::move(*query.settled);
  const pid_t helper = *query.helper;
  query.helper.reset();
  StatfsAnswer answer;
  if (!WaitForAnswer(query.answerEnd.get(), query.deadline, &answer)) {
    ReapLater(helper, query.path);
    return TimedOut(timeout_);
  }
  WaitForExit(helper);
  return FromAnswer(answer);
}

}  // namespace reader::linuxfs
