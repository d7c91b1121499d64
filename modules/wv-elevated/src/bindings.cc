#include <wv/frame.h>

#include "src/elevated.h"

namespace bindings {

void IsElevatedExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  info.GetReturnValue().Set(v8::Boolean::New(isolate, elevated::IsElevated()));
}

void RunElevatedExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  if (!wv::CheckArguments(info, 2, {wv::Expect::kString, wv::Expect::kString})) return;
  // Declared in this order so that the second text is released before the
  // first when the call ends.
  wv::Utf8Buffer first(info[0]);
  wv::Utf8Buffer second(info[1]);
  elevated::RunElevated(first.get(), second.get());
}

void IsScreenCaptureAllowedExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  info.GetReturnValue().Set(v8::Boolean::New(isolate, elevated::IsScreenCaptureAllowed()));
}

void ScreenCaptureStatusExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  const elevated::ScreenCaptureStatus status = elevated::DescribeScreenCapture();
  wv::ObjectBuilder object(isolate);
  object.Set("allowed", status.allowed).Set("reason", status.reason);
  info.GetReturnValue().Set(object.object());
}

void Initialize(v8::Local<v8::Object> exports) {
  wv::InstallModule(exports, {
                                 {"isElevated", IsElevatedExport},
                                 {"runElevated", RunElevatedExport},
                                 {"isScreenCaptureAllowed", IsScreenCaptureAllowedExport},
                                 {"screenCaptureStatus", ScreenCaptureStatusExport},
                             });
}

}  // namespace bindings

NODE_MODULE(module_name, bindings::Initialize)
