#include "src/linux/xcb_library.h"

#include <optional>

#include <wv/immortal.h>
#include <wv/posix/library.h>

namespace x11 {
namespace {

void BindXcb(wv::DynamicLibrary& library, XcbCoreEntries& l) {
  library.Find("xcb_connect", &l.connect);
  library.Find("xcb_connect_to_fd", &l.connectToFd);
  library.Find("xcb_parse_display", &l.parseDisplay);
  library.Find("xcb_disconnect", &l.disconnect);
  library.Find("xcb_connection_has_error", &l.connectionHasError);
  library.Find("xcb_get_file_descriptor", &l.getFileDescriptor);
  library.Find("xcb_flush", &l.flush);
  library.Find("xcb_poll_for_reply", &l.pollForReply);
  library.Find("xcb_poll_for_event", &l.pollForEvent);
  library.Find("xcb_get_extension_data", &l.getExtensionData);
  library.Find("xcb_get_atom_name", &l.getAtomName);
  library.Find("xcb_get_atom_name_name", &l.getAtomNameName);
  library.Find("xcb_get_atom_name_name_length", &l.getAtomNameNameLength);
}

void BindXkb(wv::DynamicLibrary& library, XcbXkbEntries& l) {
  library.Find("xcb_xkb_id", &l.xkbId);
  library.Find("xcb_xkb_use_extension", &l.xkbUseExtension);
  library.Find("xcb_xkb_use_extension_reply", &l.xkbUseExtensionReply);
  library.Find("xcb_xkb_get_controls", &l.xkbGetControls);
  library.Find("xcb_xkb_get_state", &l.xkbGetState);
  library.Find("xcb_xkb_get_names", &l.xkbGetNames);
  library.Find("xcb_xkb_latch_lock_state", &l.xkbLatchLockState);
  library.Find("xcb_xkb_select_events", &l.xkbSelectEvents);
}

// Both libraries and every entry point, looked up once. Never destroyed, so
// never closed: a connect still running on its own thread at exit may call
// through them.
class LoadedXcb {
 public:
  LoadedXcb() {
    if (xcb_.Get() != nullptr && xkb_.Get() != nullptr) {
      entries_ = XcbLibrary{*xcb_.Get(), *xkb_.Get()};
    }
  }

  // Null when either library or one of its symbols is missing.
  const XcbLibrary* Entries() const { return entries_ ? &*entries_ : nullptr; }

  MissingLibrary Missing() const {
    if (xcb_.Get() == nullptr) return {"libxcb.so.1", "libxcb1"};
    return {"libxcb-xkb.so.1", "libxcb-xkb1"};
  }

 private:
  const wv::RuntimeLibrary<XcbCoreEntries> xcb_{"libxcb.so.1", BindXcb};
  const wv::RuntimeLibrary<XcbXkbEntries> xkb_{"libxcb-xkb.so.1", BindXkb};
  std::optional<XcbLibrary> entries_;
};

LoadedXcb& Loaded() {
  static wv::Immortal<LoadedXcb> library;
  return *library;
}

}  // namespace

const XcbLibrary* Xcb() { return Loaded().Entries(); }

MissingLibrary MissingXcbLibrary() { return Loaded().Missing(); }

}  // namespace x11
