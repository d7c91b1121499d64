#include "src/request.h"

#include <node.h>
#include <wv/callback.h>
#include <wv/immortal.h>
#include <wv/records.h>

#include <array>
#include <deque>
#include <memory>
#include <utility>

#include "src/pass_delivery.h"

namespace reader {
namespace {

// JavaScript thread only. The callback is released after each delivery.
wv::Immortal<wv::PersistentCallback> callback;
bool requestInProcess = false;
// The promise entry's requests that came while another was in progress.
wv::Immortal<std::deque<v8::Global<v8::Function>>> heldRequests;

void BeginRequest(v8::Local<v8::Function> function) {
  requestInProcess = true;
  callback->Keep(function);
  Delivery().Hold();
  passes::Request();
}

// The request is over. A held request starts at once, before any work the
// delivered callback queued, so that no call of the callback entry can take
// its turn; otherwise the idle delivery does not keep the process alive.
void EndRequest(v8::Isolate* isolate) {
  requestInProcess = false;
  callback->Release();
  Delivery().Release();
  if (heldRequests->empty()) return;
  const v8::Local<v8::Function> next = heldRequests->front().Get(isolate);
  heldRequests->pop_front();
  BeginRequest(next);
}

// The nine properties of every record, in their order.
using DriveArrays = wv::RecordArrays<9>;
wv::Immortal<DriveArrays> driveArrays(std::array{
    "path", "device", "description", "size", "readonly", "removable", "usb", "hasError", "error"});

DriveArrays::Values DriveValues(v8::Isolate* isolate, const std::unique_ptr<driveInfo>& record) {
  return {wv::NewUtf8(isolate, record->path),          wv::NewUtf8(isolate, record->device),
          wv::NewUtf8(isolate, record->description),   v8::Number::New(isolate, record->size),
          v8::Boolean::New(isolate, record->readonly), v8::Boolean::New(isolate, record->removable),
          v8::Boolean::New(isolate, record->usb),      v8::Boolean::New(isolate, record->hasError),
          wv::NewUtf8(isolate, record->error)};
}

}  // namespace

v8::MaybeLocal<v8::Value> ToDriveArray(v8::Isolate* isolate, const ResponseList& records) {
  return driveArrays->Make(isolate, records, DriveValues);
}

// On the loop of the environment that calls, main thread or worker, so that
// the delivery runs on that environment's thread; should its handle not be
// set up, the request is not accepted.
void ReadDrives(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (requestInProcess || !OpenDelivery(isolate)) return;
  BeginRequest(info[0].As<v8::Function>());
}

bool ReadDrivesInTurn(v8::Isolate* isolate, const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (requestInProcess) {
    heldRequests->emplace_back(isolate, info[0].As<v8::Function>());
    return true;
  }
  if (!OpenDelivery(isolate)) return false;
  BeginRequest(info[0].As<v8::Function>());
  return true;
}

void DeliverToRequest(const ResponseList& records) {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  v8::HandleScope handleScope(isolate);
  // nextTick and promise work that cb queues runs when this outer scope
  // closes, after the request has ended: it may start the next request, while
  // a call made inside cb itself is still ignored. A throw from cb is
  // reported by the inner scope of the call and does not skip the end.
  node::CallbackScope deliveryScope(isolate, v8::Object::New(isolate), {0, 0});
  v8::Local<v8::Value> argv[1];
  if (ToDriveArray(isolate, records).ToLocal(&argv[0])) callback->Call(1, argv);
  EndRequest(isolate);
}

// requestInProcess stays set: the environment's loop is gone.
void EndRequestWithEnvironment() {
  requestInProcess = true;
  callback->Release();
  heldRequests->clear();
}

}  // namespace reader
