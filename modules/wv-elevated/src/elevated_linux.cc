// Linux: an X11 or console session puts no permission between an application
// and the screen. A Wayland compositor does: each capture goes through the
// user's consent (the desktop portal), and a client is shown no list of other
// clients' windows, so no standing right to capture can be shown there.
#include <cstdlib>
#include <cstring>

#include "elevated.h"

namespace elevated {
namespace {

bool IsSet(const char* name, const char* value = nullptr) {
  const char* found = std::getenv(name);
  if (found == nullptr || found[0] == '\0') return false;
  return value == nullptr || std::strcmp(found, value) == 0;
}

}  // namespace

bool IsElevated() { return true; }

// Hands nothing on: there is no run-elevated step on this platform.
void RunElevated(char* /*first*/, char* /*second*/) {}

namespace platform {

// Read on every call: the session is the environment the process was started
// in, and an X11 client inside a Wayland session (XWayland) sees only the
// other X11 clients, so it counts as guarded too.
bool GuardsScreenCapture() {
  return IsSet("WAYLAND_DISPLAY") || IsSet("XDG_SESSION_TYPE", "wayland");
}

std::unique_ptr<WindowList> CopyOnScreenWindows() { return nullptr; }

}  // namespace platform
}  // namespace elevated
