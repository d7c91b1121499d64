// Closing a libuv handle when the environment whose loop it is on ends.
#ifndef WV_TEARDOWN_H_
#define WV_TEARDOWN_H_

#include <node.h>
#include <uv.h>

#include <functional>
#include <utility>

namespace wv {
namespace teardown_internal {

struct Registration {
  uv_handle_t* handle;
  std::function<void()> before;
  void (*done)(void*);
  void* doneArgument;
  node::AsyncCleanupHookHandle hook;
};

inline void Closed(uv_handle_t* handle) {
  auto* registration = static_cast<Registration*>(handle->data);
  registration->done(registration->doneArgument);
}

inline void Run(void* argument, void (*done)(void*), void* doneArgument) {
  auto* registration = static_cast<Registration*>(argument);
  registration->before();
  registration->done = done;
  registration->doneArgument = doneArgument;
  registration->handle->data = registration;
  uv_close(registration->handle, Closed);
}

}  // namespace teardown_internal

// `handle` has been initialised on the loop of the environment of `isolate`
// (node::GetCurrentEventLoop). When that environment ends, be it the main
// thread's or a worker's, `before` runs on its thread while its isolate is
// still usable, then the handle is closed. Node's asynchronous kind of hook
// is used, so the loop is freed only once the close has completed. The handle's
// data field is taken for the close. Once per handle.
inline void CloseWithEnvironment(v8::Isolate* isolate, uv_handle_t* handle,
                                 std::function<void()> before) {
  // Never destroyed: the hook reads it when the environment ends, and the
  // handle it closes lives as long as the process.
  auto* registration =
      new teardown_internal::Registration{handle, std::move(before), nullptr, nullptr, {}};
  registration->hook =
      node::AddEnvironmentCleanupHook(isolate, teardown_internal::Run, registration);
}

}  // namespace wv

#endif  // WV_TEARDOWN_H_
