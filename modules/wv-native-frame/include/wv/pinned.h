// Keeping a module's code in the process once it has been loaded.
#ifndef WV_PINNED_H_
#define WV_PINNED_H_

#include <dlfcn.h>

namespace wv {

// Node unloads an addon when the environment that loaded it ends (a worker
// that exits), while threads the module started (a drive pass, an X connect,
// native code that logs) may still be running its code. One more reference,
// marked never to be dropped, keeps the code and the state those threads
// share mapped until the process ends. It also makes a module registered
// without a context-aware entry refuse every later environment alike on every
// toolchain, rather than load afresh where the first copy happened to be
// unloaded. Hidden, so that the address looked up is this module's own copy
// of the function.
[[gnu::visibility("hidden")]] inline void KeepLoadedUntilExit() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&KeepLoadedUntilExit), &info) == 0) return;
  // The handle belongs to the process and is never closed.
  dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace wv

#endif  // WV_PINNED_H_
