// libxcb and libxcb-xkb, opened at run time, so that the module loads and
// answers where they are not installed. Only XCB, never Xlib: Xlib ends the
// process when the server goes away, and the handlers that would stop it are
// process-wide and belong to the host.
#ifndef MODULES_WV_LANG_SRC_LINUX_XCB_LIBRARY_H_
#define MODULES_WV_LANG_SRC_LINUX_XCB_LIBRARY_H_

#include "src/linux/xcb_wire.h"

namespace x11 {

// libxcb's entry points.
struct XcbCoreEntries {
  xcb::ConnectFunction connect;
  xcb::ConnectToFdFunction connectToFd;
  xcb::ParseDisplayFunction parseDisplay;
  xcb::DisconnectFunction disconnect;
  xcb::ConnectionHasErrorFunction connectionHasError;
  xcb::GetFileDescriptorFunction getFileDescriptor;
  xcb::FlushFunction flush;
  xcb::PollForReplyFunction pollForReply;
  xcb::PollForEventFunction pollForEvent;
  xcb::GetExtensionDataFunction getExtensionData;
  xcb::GetAtomNameFunction getAtomName;
  xcb::GetAtomNameNameFunction getAtomNameName;
  xcb::GetAtomNameNameLengthFunction getAtomNameNameLength;
};

// libxcb-xkb's.
struct XcbXkbEntries {
  xcb::Extension* xkbId;
  xkb::UseExtensionFunction xkbUseExtension;
  xkb::UseExtensionReplyFunction xkbUseExtensionReply;
  xkb::GetControlsFunction xkbGetControls;
  xkb::GetStateFunction xkbGetState;
  xkb::GetNamesFunction xkbGetNames;
  xkb::LatchLockStateFunction xkbLatchLockState;
  xkb::SelectEventsFunction xkbSelectEvents;
};

struct XcbLibrary : XcbCoreEntries, XcbXkbEntries {};

// Null when either library or one of its symbols is missing. Opened once;
// the libraries stay loaded for the life of the process.
const XcbLibrary* Xcb();

// Where Xcb() is null: the first library that cannot be used ("libxcb.so.1",
// "libxcb-xkb.so.1") and the Debian package that installs it.
struct MissingLibrary {
  const char* soname;
  const char* debianPackage;
};
MissingLibrary MissingXcbLibrary();

}  // namespace x11

#endif  // MODULES_WV_LANG_SRC_LINUX_XCB_LIBRARY_H_
