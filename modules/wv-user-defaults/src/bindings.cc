#include <wv/frame.h>

#include "user-defaults.h"

namespace bindings {

void GetUserDefaultsExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  const userdefaults::ProfileData profile = userdefaults::Get();
  wv::ObjectBuilder object(isolate);
  object.Set("code", profile.studentCode)
      .Set("email", profile.emailAddress)
      .Set("firstname", profile.firstName)
      .Set("lastname", profile.lastName)
      .Set("region", profile.region);
  info.GetReturnValue().Set(object.object());
}

void DeleteExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::HandleScope scope(info.GetIsolate());
  userdefaults::Delete();
}

void Initialize(v8::Local<v8::Object> exports) {
  wv::KeepLoadedUntilExit();
  wv::InstallMethods(exports, {
                                  {"getUserDefaults", GetUserDefaultsExport},
                                  {"delete", DeleteExport},
                              });
  wv::InstallScriptedExports(exports);
}

}  // namespace bindings

NODE_MODULE(module_name, bindings::Initialize)
