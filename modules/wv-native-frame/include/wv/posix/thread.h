// Detached POSIX threads for work that may outlive its caller's interest.
// pthreads rather than std::thread: the addons are built without C++
// exceptions, so a std::thread that cannot be started would end the process,
// where a failed start here is an answer the caller can give.
#ifndef WV_POSIX_THREAD_H_
#define WV_POSIX_THREAD_H_

#include <pthread.h>
#include <signal.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace wv {
namespace detail {

inline void* RunDetached(void* body) {
  std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
  (*owned)();
  return nullptr;
}

}  // namespace detail

// Runs body on a new detached thread that starts with every signal blocked,
// so the host's signals (SIGINT, SIGCHLD, SIGPROF...) keep going to the host's
// own threads. The reason, when no thread could be started; body has then not
// run.
inline std::optional<std::string> StartDetached(std::function<void()> body) {
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  pthread_attr_t attributes;
  int failure = pthread_attr_init(&attributes);
  if (failure != 0) return std::string(std::strerror(failure));
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  // A new thread inherits the mask of the thread that creates it.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t thread;
  failure = pthread_create(&thread, &attributes, detail::RunDetached, owned.get());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
  if (failure != 0) return std::string(std::strerror(failure));
  owned.release();
  return std::nullopt;
}

}  // namespace wv

#endif  // WV_POSIX_THREAD_H_
