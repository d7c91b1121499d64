#include "cpp/logger/logger.h"

#include <wv/frame.h>
#include <wv/teardown.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace logger {

v8::Persistent<v8::Function> logger;
std::atomic<bool> initialized{false};
std::thread::id initialThreadId;
uv_async_t async;
std::mutex& asyncMutex = *new std::mutex();
std::queue<std::pair<int, std::string>*>& asyncQueue =
    *new std::queue<std::pair<int, std::string>*>();

namespace {

using Line = std::pair<int, std::string>;
using LineQueue = std::queue<Line*>;

constexpr char kAsyncPrefix[] = "(async) ";

// A drain turn ends after kMaxLinesPerTurn lines, or once kTurnDuration has
// passed, and signals again for the rest, so a large backlog never holds the
// event loop for long. The clock is read every kLinesPerClockRead lines, so
// a turn always delivers that many lines when that many are queued.
constexpr size_t kMaxLinesPerTurn = 16384;
constexpr std::chrono::milliseconds kTurnDuration{4};
constexpr size_t kLinesPerClockRead = 16;

// Fixed by the attach, JavaScript thread only.
v8::Isolate* attachIsolate = nullptr;
// Lines delivered from the event loop have no JavaScript frame, hence no
// current context, under them.
v8::Persistent<v8::Context> attachContext;

// Guarded by asyncMutex. signalPending: the async handle has been signalled
// since the drain last took the queue, so a further line need not signal.
// closed: the handle is gone (environment torn down, or never initialised),
// so lines of other threads are dropped.
bool signalPending = false;
bool closed = false;

// Set when the attaching environment has ended. A thread made after that may
// be given the attaching thread's id, and must not take the direct path into
// an isolate that is gone.
std::atomic<bool> attachEnded{false};

// JavaScript thread only: lines the drain has taken from asyncQueue but not
// yet delivered. They were queued before anything still in asyncQueue.
LineQueue taken;

void FreeLines(LineQueue* lines) {
  for (; !lines->empty(); lines->pop()) delete lines->front();
}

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

// The queue path. The line is built before the lock is taken; the handle is
// signalled under it, so that the teardown cannot close the handle between a
// push and its signal.
void Enqueue(int level, const char* text) {
  auto line = std::make_unique<Line>(level, std::string());
  line->second.reserve(sizeof(kAsyncPrefix) - 1 + std::strlen(text));
  line->second.append(kAsyncPrefix).append(text);
  std::lock_guard<std::mutex> lock(asyncMutex);
  if (closed) return;
  asyncQueue.push(line.release());
  if (signalPending) return;
  signalPending = true;
  uv_async_send(&async);
}

// True when there is something to deliver in `taken`.
bool TakeQueued() {
  std::lock_guard<std::mutex> lock(asyncMutex);
  std::swap(taken, asyncQueue);
  signalPending = false;
  return !taken.empty();
}

class DrainTurn {
 public:
  bool Over() const {
    if (delivered_ >= kMaxLinesPerTurn) return true;
    if (delivered_ == 0 || delivered_ % kLinesPerClockRead != 0) return false;
    return std::chrono::steady_clock::now() >= end_;
  }
  void Count() { ++delivered_; }

 private:
  const std::chrono::steady_clock::time_point end_ =
      std::chrono::steady_clock::now() + kTurnDuration;
  size_t delivered_ = 0;
};

// The attaching environment is ending, and the handle is closed right after
// this: lines still queued are dropped, and later ones are not queued.
void EndDelivery() {
  LineQueue dropped;
  {
    std::lock_guard<std::mutex> lock(asyncMutex);
    closed = true;
    std::swap(dropped, asyncQueue);
  }
  FreeLines(&dropped);
  FreeLines(&taken);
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
  if (uv_async_init(node::GetCurrentEventLoop(isolate), &async, AsyncCallbackHandler) == 0) {
    uv_unref(reinterpret_cast<uv_handle_t*>(&async));
    wv::CloseWithEnvironment(isolate, reinterpret_cast<uv_handle_t*>(&async), EndDelivery);
  } else {
    // No way to the JavaScript thread: other threads' lines are dropped.
    std::lock_guard<std::mutex> lock(asyncMutex);
    closed = true;
  }
  initialized.store(true, std::memory_order_release);
}

// Delivers outside the lock, so threads that log meanwhile never wait for
// JavaScript. Each line is a callback of its own: the nextTick and microtask
// queues run after it, and a throw goes to 'uncaughtException' before the
// next line is delivered.
void AsyncCallbackHandler(uv_async_t*) {
  v8::Isolate* isolate = attachIsolate;
  v8::HandleScope scope(isolate);
  if (logger.IsEmpty()) return;
  v8::Local<v8::Context> context = Nan::New(attachContext);
  v8::Context::Scope contextScope(context);
  v8::Local<v8::Function> function = Nan::New(logger);
  DrainTurn turn;
  while ((!taken.empty() || TakeQueued()) && !turn.Over()) {
    std::unique_ptr<Line> line(taken.front());
    taken.pop();
    turn.Count();
    v8::HandleScope lineScope(isolate);
    v8::Local<v8::Value> argv[] = {LevelValue(isolate, line->first),
                                   TextValue(isolate, line->second.c_str())};
    wv::CallInCallbackScope(function, 2, argv);
  }
  if (!taken.empty()) uv_async_send(&async);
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
