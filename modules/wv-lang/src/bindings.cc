#include <wv/frame.h>

#include "src/lang.h"
#include "src/listing_array.h"
#include "src/watch.h"

namespace bindings {

void ListKeyboardLanguagesExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  info.GetReturnValue().Set(lang::ToListingArray(isolate, lang::ListKeyboardLanguages()));
}

void SetKeyboardLanguageExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  if (!wv::CheckArguments(info, 1, {wv::Expect::kString})) return;
  lang::SetKeyboardLanguage(wv::ToUtf8String(info[0]));
}

void WatchKeyboardLanguagesExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  if (!wv::CheckArguments(info, 1, {wv::Expect::kFunction})) return;
  v8::Local<v8::Function> stop;
  if (lang::StartWatcher(isolate, info[0].As<v8::Function>()).ToLocal(&stop)) {
    info.GetReturnValue().Set(stop);
  }
}

void KeyboardLanguageProviderExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  info.GetReturnValue().Set(lang::ToProviderObject(isolate, lang::platform::DescribeProvider()));
}

void Initialize(v8::Local<v8::Object> exports) {
  wv::InstallModule(exports, {
                                 {"listKeyboardLanguages", ListKeyboardLanguagesExport},
                                 {"setKeyboardLanguage", SetKeyboardLanguageExport},
                                 {"watchKeyboardLanguages", WatchKeyboardLanguagesExport},
                                 {"keyboardLanguageProvider", KeyboardLanguageProviderExport},
                             });
}

}  // namespace bindings

NODE_MODULE(module_name, bindings::Initialize)
