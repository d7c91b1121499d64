#include "delivery.h"

#include <utility>

namespace reader {

wv::Immortal<std::mutex> asyncMutex;
wv::Immortal<ResponseList> responseList;
uv_async_t async;

namespace {

// Guarded by asyncMutex: set once the environment is being torn down, when
// async is about to be closed.
bool deliveryClosed = false;

}  // namespace

bool OpenDelivery(uv_loop_t* loop, uv_async_cb onSignal) {
  return uv_async_init(loop, &async, onSignal) == 0;
}

void AppendRecord(std::unique_ptr<driveInfo> record) {
  std::lock_guard<std::mutex> lock(*asyncMutex);
  if (!deliveryClosed) responseList->push_back(std::move(record));
}

// Under the lock, so that the close cannot come between the test and the
// send: uv_async_send on a closed handle writes to a loop that may be gone.
void SignalDelivery() {
  std::lock_guard<std::mutex> lock(*asyncMutex);
  if (!deliveryClosed) uv_async_send(&async);
}

ResponseList TakeRecords() {
  ResponseList taken;
  std::lock_guard<std::mutex> lock(*asyncMutex);
  taken.swap(*responseList);
  return taken;
}

void CloseDelivery() {
  std::lock_guard<std::mutex> lock(*asyncMutex);
  deliveryClosed = true;
  responseList->clear();
}

}  // namespace reader
