// Objects that must outlive the exit-time destructors. exit() destroys
// statics while threads of ours may still run (a reaper waiting on a dead
// share, a connect attempt on its own thread, a native thread logging), and a
// thread that then locks a destroyed mutex or walks a freed list crashes the
// exit it did not ask for. Such an object is built in place once and never
// destroyed; the process gives its memory back.
#ifndef WV_IMMORTAL_H_
#define WV_IMMORTAL_H_

#include <new>
#include <utility>

namespace wv {

template <typename T>
class Immortal {
 public:
  template <typename... Args>
  explicit Immortal(Args&&... args) : object_(new (storage_) T(std::forward<Args>(args)...)) {}
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;

  T& get() const { return *object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }

 private:
  // Mutable, so that a const Immortal is never placed in read-only memory:
  // the object in it changes (a mutex is locked) whatever the declaration says.
  alignas(T) mutable unsigned char storage_[sizeof(T)];
  T* const object_;
};

}  // namespace wv

#endif  // WV_IMMORTAL_H_
