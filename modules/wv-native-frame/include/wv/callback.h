// A JavaScript function kept beyond the call that passed it.
#ifndef WV_CALLBACK_H_
#define WV_CALLBACK_H_

#include <nan.h>

namespace wv {

// Callers on the event loop have no JavaScript frame under them; the callback
// scope runs the nextTick and microtask queues after the call and routes a
// throw to process 'uncaughtException', as for any Node callback.
inline void CallInCallbackScope(v8::Local<v8::Function> function, int argc,
                                v8::Local<v8::Value> argv[]) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope scope(isolate);
  node::CallbackScope callbackScope(isolate, v8::Object::New(isolate), {0, 0});
  Nan::Callback callback(function);
  Nan::Call(callback, argc, argv);
}

class PersistentCallback {
 public:
  PersistentCallback() = default;
  PersistentCallback(const PersistentCallback&) = delete;
  PersistentCallback& operator=(const PersistentCallback&) = delete;

  void Keep(v8::Local<v8::Function> function) {
    handle_.Reset();
    handle_.Reset(v8::Isolate::GetCurrent(), function);
  }
  void Release() { handle_.Reset(); }
  bool IsEmpty() const { return handle_.IsEmpty(); }

  // JavaScript thread only. A temporary strong handle keeps the function alive
  // even if the call releases this one.
  void Call(int argc, v8::Local<v8::Value> argv[]) const {
    if (handle_.IsEmpty()) return;
    v8::Isolate* isolate = v8::Isolate::GetCurrent();
    v8::HandleScope scope(isolate);
    CallInCallbackScope(handle_.Get(isolate), argc, argv);
  }

 private:
  v8::Global<v8::Function> handle_;
};

}  // namespace wv

#endif  // WV_CALLBACK_H_
