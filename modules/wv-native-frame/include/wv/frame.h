// The module frame every native module of the client is built on.
#ifndef WV_FRAME_H_
#define WV_FRAME_H_

#include "wv/arguments.h"
#include "wv/callback.h"
#include "wv/convert.h"
#include "wv/methods.h"
#include "wv/pinned.h"
#include "wv/records.h"
#include "wv/scripted.h"

#include <initializer_list>

namespace wv {

// A module's registration, the same in every module: its code kept in the
// process (KeepLoadedUntilExit), its methods, those only its own JavaScript
// entries take (InstallHiddenMethod), and in a test build the scripted
// exports. Hidden, as KeepLoadedUntilExit: it pins the module that calls it.
[[gnu::visibility("hidden")]] inline void InstallModule(v8::Local<v8::Object> exports,
                                                        std::initializer_list<Method> methods,
                                                        std::initializer_list<Method> hidden = {}) {
  KeepLoadedUntilExit();
  InstallMethods(exports, methods);
  for (const Method& method : hidden) InstallHiddenMethod(exports, method);
  InstallScriptedExports(exports);
}

}  // namespace wv

#endif  // WV_FRAME_H_
