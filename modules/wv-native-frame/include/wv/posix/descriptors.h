// Owners of file descriptors and directory streams: closed once, by whoever
// holds them last.
#ifndef WV_POSIX_DESCRIPTORS_H_
#define WV_POSIX_DESCRIPTORS_H_

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace wv {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The entries of one folder, without "." and "..".
class DirectoryStream {
 public:
  explicit DirectoryStream(const std::string& path) : directory_(opendir(path.c_str())) {}
  ~DirectoryStream() {
    if (directory_ != nullptr) closedir(directory_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  bool IsOpen() const { return directory_ != nullptr; }

  // Empty at the end, and for a folder that could not be opened.
  std::optional<std::string> Next() {
    if (directory_ == nullptr) return std::nullopt;
    while (dirent* entry = readdir(directory_)) {
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
        return std::string(entry->d_name);
      }
    }
    return std::nullopt;
  }

 private:
  DIR* directory_;
};

}  // namespace wv

#endif  // WV_POSIX_DESCRIPTORS_H_
