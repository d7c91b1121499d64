#include "connect_attempt.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include <wv/posix/thread.h>

namespace x11 {
namespace {

// The connection with XKB set up on it, or null.
xcb::Connection* ConnectWithKeyboardExtension(const XcbLibrary& xcb, const std::string& display) {
  xcb::Connection* connection = xcb.connect(display.c_str(), nullptr);
  // xcb_connect never returns null; a failed connection must still be freed.
  if (xcb.connectionHasError(connection) != 0) {
    xcb.disconnect(connection);
    return nullptr;
  }
  // Asked here, off the caller's thread: XCB waits for this answer without a
  // time limit, then keeps it for every later request on the connection.
  const xcb::QueryExtensionReply* extension = xcb.getExtensionData(connection, xcb.xkbId);
  bool usable = extension != nullptr && extension->present != 0;
  if (usable) {
    xkb::UseExtensionCookie cookie =
        xcb.xkbUseExtension(connection, xkb::kMajorVersion, xkb::kMinorVersion);
    xkb::UseExtensionReply* reply = xcb.xkbUseExtensionReply(connection, cookie, nullptr);
    usable = reply != nullptr && reply->supported != 0;
    std::free(reply);
  }
  if (!usable) {
    xcb.disconnect(connection);
    return nullptr;
  }
  return connection;
}

// Runs on the attempt's own thread, whose reference keeps the attempt alive
// past every caller's interest.
void RunAttempt(const std::shared_ptr<ConnectAttempt>& attempt) {
  xcb::Connection* connection = ConnectWithKeyboardExtension(attempt->xcb, attempt->display);
  std::lock_guard<std::mutex> lock(attempt->mutex);
  attempt->connection = connection;
  attempt->done = true;
  attempt->finished.notify_all();
}

}  // namespace

ConnectAttempt::~ConnectAttempt() {
  if (connection != nullptr) xcb.disconnect(connection);
}

bool ConnectAttempt::TakeIfDone(xcb::Connection** taken) {
  std::lock_guard<std::mutex> lock(mutex);
  *taken = std::exchange(connection, nullptr);
  return done;
}

bool ConnectAttempt::Failed() {
  std::lock_guard<std::mutex> lock(mutex);
  return done && connection == nullptr;
}

std::shared_ptr<ConnectAttempt> StartConnectAttempt(
    const XcbLibrary& xcb, const std::string& display,
    std::chrono::steady_clock::time_point waitUntil) {
  auto attempt = std::make_shared<ConnectAttempt>(xcb, display, waitUntil);
  const std::optional<std::string> failure = wv::StartDetached([attempt] { RunAttempt(attempt); });
  return failure ? nullptr : attempt;
}

}  // namespace x11
