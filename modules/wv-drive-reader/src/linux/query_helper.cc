#include "query_helper.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

#include <cstring>
#include <optional>

#include <wv/immortal.h>

#include "statfs_answer.h"

namespace reader::linuxfs {
namespace {

constexpr char kHelperName[] = "wv_statfs_query";

// In the folder of the loaded .node file: the build puts the helper there,
// and it stays there in an installed package or an app's unpacked folder.
// Absent only if the module's own file cannot be named.
std::optional<std::string> FindHelper() {
  Dl_info module{};
  if (dladdr(kHelperName, &module) == 0 || module.dli_fname == nullptr) return std::nullopt;
  const std::string file = module.dli_fname;
  return file.substr(0, file.rfind('/') + 1) + kHelperName;
}

const std::optional<std::string>& HelperPath() {
  static wv::Immortal<std::optional<std::string>> path(FindHelper());
  return *path;
}

class SpawnFileActions {
 public:
  SpawnFileActions() : error_(posix_spawn_file_actions_init(&actions_)) {}
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  ~SpawnFileActions() {
    if (error_ == 0) posix_spawn_file_actions_destroy(&actions_);
  }

  // 0, or the errno of the first step that failed.
  int Prepare(int answerFd) {
    // The answer end first: in a host without stdin, stdout or stderr it may
    // itself be 0, 1 or 2, which /dev/null replaces next.
    if (error_ == 0) {
      error_ = posix_spawn_file_actions_adddup2(&actions_, answerFd, kAnswerDescriptor);
    }
    for (int fd = 0; fd <= 2 && error_ == 0; ++fd) {
      error_ = posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null",
                                                fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    return error_;
  }

  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  int error_;
};

class SpawnAttributes {
 public:
  SpawnAttributes() : error_(posix_spawnattr_init(&attributes_)) {}
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() {
    if (error_ == 0) posix_spawnattr_destroy(&attributes_);
  }

  // The caller's thread may block signals, and Node ignores SIGPIPE; the
  // helper starts as a fresh process would, so it can be stopped like one.
  int Prepare() {
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    if (error_ == 0) error_ = posix_spawnattr_setsigmask(&attributes_, &none);
    if (error_ == 0) error_ = posix_spawnattr_setsigdefault(&attributes_, &all);
    if (error_ == 0) {
      error_ =
          posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    return error_;
  }

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
  int error_;
};

std::string CannotStart(const std::string& helper, int error) {
  return "The file-system query helper could not be started: " + helper + ": " +
         std::strerror(error);
}

}  // namespace

HelperStart StartQueryHelper(const std::string& path, int answerFd) {
  const std::optional<std::string>& helper = HelperPath();
  if (!helper) {
    return std::string(
        "The file-system query helper could not be found: the module's file is unknown");
  }
  SpawnFileActions actions;
  if (const int error = actions.Prepare(answerFd)) return CannotStart(*helper, error);
  SpawnAttributes attributes;
  if (const int error = attributes.Prepare()) return CannotStart(*helper, error);
  char* const argv[] = {const_cast<char*>(helper->c_str()), const_cast<char*>(path.c_str()),
                        nullptr};
  char* const environment[] = {nullptr};
  pid_t child = -1;
  // glibc reports a helper that cannot be executed here, as the exec's errno.
  if (const int error = posix_spawn(&child, helper->c_str(), actions.get(), attributes.get(), argv,
                                    environment)) {
    return CannotStart(*helper, error);
  }
  return child;
}

}  // namespace reader::linuxfs
