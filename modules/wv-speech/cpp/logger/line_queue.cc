#include "cpp/logger/line_queue.h"

#include <cstring>
#include <memory>

namespace logger {

uv_async_t async;
wv::Immortal<std::mutex> asyncMutex;
wv::Immortal<std::queue<Line*>> asyncQueue;

namespace {

using LineQueue = std::queue<Line*>;

constexpr char kAsyncPrefix[] = "(async) ";

// Guarded by asyncMutex. signalPending: async has been signalled since the
// drain last took the queue, so a further line need not signal. closed: async
// is gone (environment torn down, or never set up), so lines are dropped.
bool signalPending = false;
bool closed = false;

// The loop's thread only: lines the drain has taken from asyncQueue but not
// yet delivered. They were queued before anything still in asyncQueue.
LineQueue taken;

void FreeLines(LineQueue* lines) {
  for (; !lines->empty(); lines->pop()) delete lines->front();
}

// True when there is something to deliver in `taken`.
bool TakeQueued() {
  std::lock_guard<std::mutex> lock(*asyncMutex);
  std::swap(taken, *asyncQueue);
  signalPending = false;
  return !taken.empty();
}

class TurnBound {
 public:
  bool Reached() const {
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

}  // namespace

bool OpenQueue(uv_loop_t* loop, uv_async_cb drain) {
  if (uv_async_init(loop, &async, drain) != 0) {
    CloseQueue();
    return false;
  }
  uv_unref(reinterpret_cast<uv_handle_t*>(&async));
  return true;
}

// The line is built before the lock is taken; async is signalled under it,
// so that the close cannot come between a push and its signal.
void Enqueue(int level, const char* text) {
  auto line = std::make_unique<Line>(level, std::string());
  line->second.reserve(sizeof(kAsyncPrefix) - 1 + std::strlen(text));
  line->second.append(kAsyncPrefix).append(text);
  std::lock_guard<std::mutex> lock(*asyncMutex);
  if (closed) return;
  asyncQueue->push(line.release());
  if (signalPending) return;
  signalPending = true;
  uv_async_send(&async);
}

// Delivers outside the lock, so threads that log meanwhile never wait for a
// delivery.
void DrainTurn(const std::function<void(const Line&)>& deliver) {
  TurnBound bound;
  while ((!taken.empty() || TakeQueued()) && !bound.Reached()) {
    std::unique_ptr<Line> line(taken.front());
    taken.pop();
    bound.Count();
    deliver(*line);
  }
  if (!taken.empty()) uv_async_send(&async);
}

void CloseQueue() {
  LineQueue dropped;
  {
    std::lock_guard<std::mutex> lock(*asyncMutex);
    closed = true;
    std::swap(dropped, *asyncQueue);
  }
  FreeLines(&dropped);
  FreeLines(&taken);
}

}  // namespace logger
