#include <wv/frame.h>

#include "src/platform.h"
#include "src/request.h"
#include "src/watch.h"

namespace bindings {

void readDrives(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  if (!wv::CheckArguments(info, 1, {wv::Expect::kFunction})) return;
  reader::ReadDrives(isolate, info);
}

void readDrivesInTurn(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  if (!wv::CheckArguments(info, 1, {wv::Expect::kFunction})) return;
  if (reader::ReadDrivesInTurn(isolate, info)) return;
  wv::ThrowError(isolate, "Could not set up the delivery of the drive listing on this event loop");
}

void WatchDrivesExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  if (!wv::CheckArguments(info, 1, {wv::Expect::kFunction})) return;
  reader::WatchDrives(isolate, info);
}

v8::Local<v8::Object> VerdictObject(v8::Isolate* isolate,
                                    const reader::platform::MountVerdict& mount) {
  wv::ObjectBuilder object(isolate);
  object.Set("path", mount.path)
      .Set("type", mount.type)
      .Set("source", mount.source)
      .Set("passedOver", mount.passedOver)
      .Set("bounded", mount.bounded);
  return object.object();
}

void DriveListingStatusExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  const reader::platform::ListingStatus status = reader::platform::DescribeListing();
  wv::ObjectBuilder object(isolate);
  object.Set("reason", status.reason)
      .Set("mounts", wv::ToArray(isolate, status.mounts, VerdictObject));
  info.GetReturnValue().Set(object.object());
}

void Initialize(v8::Local<v8::Object> exports) {
  wv::InstallModule(exports,
                    {
                        {"readDrives", readDrives},
                        {"watchDrives", WatchDrivesExport},
                        {"driveListingStatus", DriveListingStatusExport},
                    },
                    // promises.js takes its requests through it.
                    {{"readDrivesInTurn", readDrivesInTurn}});
}

}  // namespace bindings

NODE_MODULE(module_name, bindings::Initialize)
