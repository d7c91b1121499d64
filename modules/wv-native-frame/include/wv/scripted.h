// The seam of the scripted test builds. A scripted provider registers its
// functions here from a static initialiser; Initialize then puts them on one
// extra "scripted" export. Production builds link no scripted provider, so
// their exports stay exactly the module's method table.
#ifndef WV_SCRIPTED_H_
#define WV_SCRIPTED_H_

#include <nan.h>

#include <vector>

#include "wv/methods.h"

namespace wv {

// Hidden: a default-visibility function-local static is made unique across
// the process (STB_GNU_UNIQUE), so every module loaded into one process would
// share one list, and a production build loaded after a test build would
// install the test build's functions.
[[gnu::visibility("hidden")]] inline std::vector<Method>& ScriptedMethods() {
  static std::vector<Method> methods;
  return methods;
}

struct ScriptedMethod {
  ScriptedMethod(const char* name, v8::FunctionCallback function) {
    ScriptedMethods().push_back({name, function});
  }
};

inline void InstallScriptedExports(v8::Local<v8::Object> exports) {
  if (ScriptedMethods().empty()) return;
  v8::Local<v8::Object> scripted = Nan::New<v8::Object>();
  for (const Method& method : ScriptedMethods()) {
    NODE_SET_METHOD(scripted, method.name, method.function);
  }
  Nan::Set(exports, Nan::New("scripted").ToLocalChecked(), scripted).FromMaybe(false);
}

}  // namespace wv

#endif  // WV_SCRIPTED_H_
