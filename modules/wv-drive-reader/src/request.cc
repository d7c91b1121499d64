// Accepting a request, starting its pass, and delivering its records on the
// JavaScript thread.
#include <wv/records.h>
#include <wv/teardown.h>

#include <utility>

#include "reader.h"

namespace reader {

std::mutex& asyncMutex = *new std::mutex();
ResponseList& responseList = *new ResponseList();
uv_async_t async;

wv::PersistentCallback& callback = *new wv::PersistentCallback();
bool requestInProcess = false;
bool asyncHandleInitialized = false;

namespace {

// A libuv handler runs with no context entered; delivery enters the one that
// set the handle up.
v8::Global<v8::Context>& deliveryContext = *new v8::Global<v8::Context>();

// Set under asyncMutex once the environment is being torn down: the handle is
// closed and a pass still running has nowhere to deliver.
bool deliveryClosed = false;

uv_handle_t* AsyncHandle() { return reinterpret_cast<uv_handle_t*>(&async); }

v8::Local<v8::Object> ToDriveObject(v8::Isolate* isolate, const driveInfo* record) {
  wv::ObjectBuilder object(isolate);
  object.Set("path", record->path)
      .Set("device", record->device)
      .Set("description", record->description)
      .Set("size", record->size)
      .Set("readonly", record->readonly)
      .Set("removable", record->removable)
      .Set("usb", record->usb)
      .Set("hasError", record->hasError)
      .Set("error", record->error);
  return object.object();
}

// From here on an idle handle no longer keeps the process alive.
void EndRequest() {
  requestInProcess = false;
  callback.Release();
  uv_unref(AsyncHandle());
}

// The environment is ending: records of a pass still running are dropped,
// and the handle is closed right after this.
void EndDelivery() {
  {
    std::lock_guard<std::mutex> lock(asyncMutex);
    deliveryClosed = true;
    responseList.clear();
  }
  callback.Release();
  deliveryContext.Reset();
}

// On the loop of the environment that calls, main thread or worker, so that
// the delivery runs on that environment's thread. Node's own handles on that
// loop have started its wakeup descriptor long before, so this does not fail
// in a running host; should it, the request is not accepted.
bool SetUpAsyncHandle(v8::Isolate* isolate) {
  if (uv_async_init(node::GetCurrentEventLoop(isolate), &async, AsyncCallbackHandler) != 0) {
    return false;
  }
  deliveryContext.Reset(isolate, isolate->GetCurrentContext());
  wv::CloseWithEnvironment(isolate, AsyncHandle(), EndDelivery);
  asyncHandleInitialized = true;
  return true;
}

}  // namespace

void AppendRecord(std::unique_ptr<driveInfo> record) {
  std::lock_guard<std::mutex> lock(asyncMutex);
  if (!deliveryClosed) responseList.push_back(std::move(record));
}

void SignalDelivery() {
  std::lock_guard<std::mutex> lock(asyncMutex);
  if (!deliveryClosed) uv_async_send(&async);
}

void ReadDrives(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (requestInProcess) return;
  if (!asyncHandleInitialized && !SetUpAsyncHandle(isolate)) return;
  requestInProcess = true;
  callback.Keep(info[0].As<v8::Function>());
  uv_ref(AsyncHandle());
  if (std::optional<std::string> failure = platform::StartDetachedThread(FindDrives)) {
    // Delivered like a pass's records, on a later turn of the loop.
    PushErroredDriveInfo(std::make_unique<driveInfo>(), startFailure + *failure);
    SignalDelivery();
  }
}

// The records leave the list under the lock and are released after cb has
// returned. The lock is not held across cb: a request that cb's queued work
// starts, and whose thread cannot start, appends on this same thread.
void AsyncCallbackHandler(uv_async_t*) {
  ResponseList delivered;
  {
    std::lock_guard<std::mutex> lock(asyncMutex);
    delivered.swap(responseList);
  }
  std::vector<const driveInfo*> records;
  records.reserve(delivered.size());
  for (const std::unique_ptr<driveInfo>& record : delivered) records.push_back(record.get());
  InvokeCallback(std::move(records));
}

void InvokeCallback(std::vector<const driveInfo*> records) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handleScope(isolate);
  v8::Local<v8::Context> context = deliveryContext.Get(isolate);
  v8::Context::Scope contextScope(context);
  // nextTick and promise work that cb queues runs when this outer scope
  // closes, after the request has ended: it may start the next request, while
  // a call made inside cb itself is still ignored. A throw from cb is
  // reported by the inner scope of the call and does not skip the end.
  node::CallbackScope deliveryScope(isolate, v8::Object::New(isolate), {0, 0});
  v8::Local<v8::Value> argv[] = {wv::ToArray(isolate, records, ToDriveObject)};
  callback.Call(1, argv);
  EndRequest();
}

}  // namespace reader
