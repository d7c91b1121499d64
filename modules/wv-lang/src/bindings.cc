#include <wv/frame.h>

#include "lang.h"

namespace bindings {

void ListKeyboardLanguagesExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  const std::vector<lang::KeyboardLanguage> listing = lang::ListKeyboardLanguages();
  info.GetReturnValue().Set(
      wv::ToArray(isolate, listing, [](v8::Isolate* isolate, const lang::KeyboardLanguage& entry) {
        wv::ObjectBuilder object(isolate);
        object.Set("active", entry.active).Set("key", entry.key).Set("name", entry.name);
        return object.object();
      }));
}

void SetKeyboardLanguageExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  if (!wv::CheckArguments(info, 1, {wv::Expect::kString})) return;
  lang::SetKeyboardLanguage(wv::ToUtf8String(info[0]));
}

void Initialize(v8::Local<v8::Object> exports) {
  wv::KeepLoadedUntilExit();
  wv::InstallMethods(exports, {
                                  {"listKeyboardLanguages", ListKeyboardLanguagesExport},
                                  {"setKeyboardLanguage", SetKeyboardLanguageExport},
                              });
  wv::InstallScriptedExports(exports);
}

}  // namespace bindings

NODE_MODULE(module_name, bindings::Initialize)
