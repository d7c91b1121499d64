// POSIX threads report a failed start as a code; the addon is built without
// C++ exceptions, so std::thread could only terminate the process.
#include "detached_thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <utility>

namespace reader {
namespace {

void* Run(void* body) {
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
  (*owned)();
  return nullptr;
}

}  // namespace

std::optional<std::string> StartDetached(std::function<void()> body) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_t thread;
  const int failure = pthread_create(&thread, nullptr, Run, owned.get());
  if (failure != 0) return std::string(std::strerror(failure));
  owned.release();
  pthread_detach(thread);
  return std::nullopt;
}

}  // namespace reader
