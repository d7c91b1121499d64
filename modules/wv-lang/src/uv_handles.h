// libuv handles that a platform's watch allocates for itself.
#ifndef MODULES_WV_LANG_SRC_UV_HANDLES_H_
#define MODULES_WV_LANG_SRC_UV_HANDLES_H_

#include <uv.h>

namespace lang {

// A handle made with new: closed now, freed once libuv is done with it. No
// callback of it runs after this call.
template <typename Handle>
void CloseAndFree(Handle* handle) {
  uv_close(reinterpret_cast<uv_handle_t*>(handle),
           [](uv_handle_t* closed) { delete reinterpret_cast<Handle*>(closed); });
}

}  // namespace lang

#endif  // MODULES_WV_LANG_SRC_UV_HANDLES_H_
