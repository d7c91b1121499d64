#include "cpp/logger/logger.h"

#include <wv/frame.h>
#include <wv/teardown.h>

namespace logger {

v8::Persistent<v8::Function> logger;
std::atomic<bool> initialized{false};
std::thread::id initialThreadId;

namespace {

// Fixed by the attach, JavaScript thread only.
v8::Isolate* attachIsolate = nullptr;
// Lines delivered from the event loop have no JavaScript frame, hence no
// current context, under them.
v8::Persistent<v8::Context> attachContext;

// Set when the attaching environment has ended. A thread made after that may
// be given the attaching thread's id, and must not take the direct path into
// an isolate that is gone.
std::atomic<bool> attachEnded{false};

v8::Local<v8::Value> LevelValue(v8::Isolate* isolate, int level) {
  return v8::Number::New(isolate, level);
}

v8::Local<v8::Value> TextValue(v8::Isolate* isolate, const char* text) {
  return v8::String::NewFromUtf8(isolate, text, v8::NewStringType::kNormal).ToLocalChecked();
}

// The direct path: the call has completed when this returns, and what the
// function throws propagates to the JavaScript that called into native code.
void DeliverNow(int level, const char* text) {
  v8::Isolate* isolate = attachIsolate;
  v8::HandleScope scope(isolate);
  if (logger.IsEmpty()) return;
  v8::Local<v8::Context> context = Nan::New(attachContext);
  v8::Context::Scope contextScope(context);
  v8::Local<v8::Value> argv[] = {LevelValue(isolate, level), TextValue(isolate, text)};
  Nan::Callback callback(Nan::New(logger));
  Nan::Call(callback, 2, argv);
}

// The attaching environment is ending, and async is closed right after this.
void EndDelivery() {
  CloseQueue();
  logger.Reset();
  attachContext.Reset();
  attachEnded.store(true, std::memory_order_release);
}

}  // namespace

void Log(int level, const char* text) {
  if (!initialized.load(std::memory_order_acquire)) return;
  if (std::this_thread::get_id() == initialThreadId &&
      !attachEnded.load(std::memory_order_acquire)) {
    DeliverNow(level, text);
  } else {
    Enqueue(level, text);
  }
}

bool Initialized() { return initialized.load(std::memory_order_acquire); }

void Set(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (initialized.load(std::memory_order_acquire)) return;
  logger.Reset(isolate, info[0].As<v8::Function>());
  attachIsolate = isolate;
  attachContext.Reset(isolate, isolate->GetCurrentContext());
  initialThreadId = std::this_thread::get_id();
  // Without the queue there is no way to the JavaScript thread: other
  // threads' lines are dropped.
  if (OpenQueue(node::GetCurrentEventLoop(isolate), AsyncCallbackHandler)) {
    wv::CloseWithEnvironment(isolate, reinterpret_cast<uv_handle_t*>(&async), EndDelivery);
  }
  initialized.store(true, std::memory_order_release);
}

// Each line is a callback of its own: the nextTick and microtask queues run
// after it, and a throw goes to 'uncaughtException' before the next line is
// delivered.
void AsyncCallbackHandler(uv_async_t*) {
  v8::Isolate* isolate = attachIsolate;
  v8::HandleScope scope(isolate);
  if (logger.IsEmpty()) return;
  v8::Local<v8::Context> context = Nan::New(attachContext);
  v8::Context::Scope contextScope(context);
  v8::Local<v8::Function> function = Nan::New(logger);
  DrainTurn([isolate, function](const Line& line) {
    v8::HandleScope lineScope(isolate);
    v8::Local<v8::Value> argv[] = {LevelValue(isolate, line.first),
                                   TextValue(isolate, line.second.c_str())};
    wv::CallInCallbackScope(function, 2, argv);
  });
}

void AttachLoggerExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  if (!wv::CheckArguments(info, 1, {wv::Expect::kFunction})) return;
  if (initialized.load(std::memory_order_acquire)) {
    wv::ThrowTypeError(isolate, "Logger already initialized");
    return;
  }
  Set(isolate, info);
}

}  // namespace logger
