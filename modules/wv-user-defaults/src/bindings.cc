#include <wv/frame.h>

#include <iterator>

#include "src/user-defaults.h"

namespace bindings {
namespace {

// The profile's properties, in the order of userdefaults::kProfileKeys.
constexpr const char* kPropertyNames[] = {"code", "email", "firstname", "lastname", "region"};
static_assert(std::size(kPropertyNames) == userdefaults::kProfileKeys.size());

}  // namespace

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

void UserDefaultsStatusExport(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::HandleScope scope(isolate);
  const userdefaults::StoreStatus status = userdefaults::Status();
  wv::ObjectBuilder keys(isolate);
  for (size_t i = 0; i < status.present.size(); ++i) {
    keys.Set(kPropertyNames[i], status.present[i]);
  }
  wv::ObjectBuilder object(isolate);
  object.Set("stored", status.stored).Set("keys", keys.object()).Set("reason", status.reason);
  info.GetReturnValue().Set(object.object());
}

void Initialize(v8::Local<v8::Object> exports) {
  wv::InstallModule(exports, {
                                 {"getUserDefaults", GetUserDefaultsExport},
                                 {"delete", DeleteExport},
                                 {"userDefaultsStatus", UserDefaultsStatusExport},
                             });
}

}  // namespace bindings

NODE_MODULE(module_name, bindings::Initialize)
