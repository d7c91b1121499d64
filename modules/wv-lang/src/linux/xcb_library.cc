#include "xcb_library.h"

#include <dlfcn.h>

#include <memory>

namespace x11 {
namespace {

template <typename Symbol>
bool Resolve(void* library, const char* name, Symbol* symbol) {
  *symbol = reinterpret_cast<Symbol>(dlsym(library, name));
  return *symbol != nullptr;
}

// Closes the library unless it is kept.
class LibraryHandle {
 public:
  explicit LibraryHandle(const char* name) : handle_(dlopen(name, RTLD_NOW | RTLD_LOCAL)) {}
  ~LibraryHandle() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  LibraryHandle(const LibraryHandle&) = delete;
  LibraryHandle& operator=(const LibraryHandle&) = delete;

  void* get() const { return handle_; }
  void Keep() { handle_ = nullptr; }

 private:
  void* handle_;
};

std::unique_ptr<XcbLibrary> Open() {
  // RTLD_LOCAL keeps these copies from standing in for the host's own.
  LibraryHandle xcbHandle("libxcb.so.1");
  LibraryHandle xkbHandle("libxcb-xkb.so.1");
  void* xcb = xcbHandle.get();
  void* xkb = xkbHandle.get();
  if (xcb == nullptr || xkb == nullptr) return nullptr;

  auto library = std::make_unique<XcbLibrary>();
  XcbLibrary& l = *library;
  const bool complete =
      Resolve(xcb, "xcb_connect", &l.connect) && Resolve(xcb, "xcb_disconnect", &l.disconnect) &&
      Resolve(xcb, "xcb_connection_has_error", &l.connectionHasError) &&
      Resolve(xcb, "xcb_get_file_descriptor", &l.getFileDescriptor) &&
      Resolve(xcb, "xcb_flush", &l.flush) && Resolve(xcb, "xcb_poll_for_reply", &l.pollForReply) &&
      Resolve(xcb, "xcb_poll_for_event", &l.pollForEvent) &&
      Resolve(xcb, "xcb_get_extension_data", &l.getExtensionData) &&
      Resolve(xcb, "xcb_get_atom_name", &l.getAtomName) &&
      Resolve(xcb, "xcb_get_atom_name_name", &l.getAtomNameName) &&
      Resolve(xcb, "xcb_get_atom_name_name_length", &l.getAtomNameNameLength) &&
      Resolve(xkb, "xcb_xkb_id", &l.xkbId) &&
      Resolve(xkb, "xcb_xkb_use_extension", &l.xkbUseExtension) &&
      Resolve(xkb, "xcb_xkb_use_extension_reply", &l.xkbUseExtensionReply) &&
      Resolve(xkb, "xcb_xkb_get_controls", &l.xkbGetControls) &&
      Resolve(xkb, "xcb_xkb_get_state", &l.xkbGetState) &&
      Resolve(xkb, "xcb_xkb_get_names", &l.xkbGetNames) &&
      Resolve(xkb, "xcb_xkb_latch_lock_state", &l.xkbLatchLockState);
  if (!complete) return nullptr;
  xcbHandle.Keep();
  xkbHandle.Keep();
  return library;
}

}  // namespace

const XcbLibrary* Xcb() {
  // Never destroyed: a connect still running on its own thread at exit may
  // call through it.
  static const XcbLibrary* const library = Open().release();
  return library;
}

}  // namespace x11
