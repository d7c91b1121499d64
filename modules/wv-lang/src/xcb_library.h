// libxcb and libxcb-xkb, opened at run time, so that the module loads and
// answers where they are not installed. Only XCB, never Xlib: Xlib ends the
// process when the server goes away, and the handlers that would stop it are
// process-wide and belong to the host.
#ifndef MODULES_WV_LANG_SRC_XCB_LIBRARY_H_
#define MODULES_WV_LANG_SRC_XCB_LIBRARY_H_

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
// xkb.h names a member "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace x11 {

struct XcbLibrary {
  decltype(&xcb_connect) connect;
  decltype(&xcb_disconnect) disconnect;
  decltype(&xcb_connection_has_error) connectionHasError;
  decltype(&xcb_get_file_descriptor) getFileDescriptor;
  decltype(&xcb_flush) flush;
  decltype(&xcb_poll_for_reply) pollForReply;
  decltype(&xcb_poll_for_event) pollForEvent;
  decltype(&xcb_get_extension_data) getExtensionData;
  decltype(&xcb_get_atom_name) getAtomName;
  decltype(&xcb_get_atom_name_name) getAtomNameName;
  decltype(&xcb_get_atom_name_name_length) getAtomNameNameLength;

  xcb_extension_t* xkbId;
  decltype(&xcb_xkb_use_extension) xkbUseExtension;
  decltype(&xcb_xkb_use_extension_reply) xkbUseExtensionReply;
  decltype(&xcb_xkb_get_controls) xkbGetControls;
  decltype(&xcb_xkb_get_state) xkbGetState;
  decltype(&xcb_xkb_get_names) xkbGetNames;
  decltype(&xcb_xkb_latch_lock_state) xkbLatchLockState;
};

// Null when either library or one of its symbols is missing. Opened once;
// the libraries stay loaded for the life of the process.
const XcbLibrary* Xcb();

}  // namespace x11

#endif  // MODULES_WV_LANG_SRC_XCB_LIBRARY_H_
