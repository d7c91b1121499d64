#include "src/linux/x11_authority.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <memory>

#include <wv/immortal.h>
#include <wv/posix/library.h>

#include "src/linux/xau_wire.h"

namespace x11 {
namespace {

// libxcb's own order of preference.
constexpr const char* kXdmName = "XDM-AUTHORIZATION-1";
constexpr const char* kCookieName = "MIT-MAGIC-COOKIE-1";

struct XauLibrary {
  xau::GetBestAuthByAddrFunction getBestAuthByAddr;
  xau::DisposeAuthFunction disposeAuth;
};

// libxcb has it loaded already.
const XauLibrary* Xau() {
  static const wv::Immortal<wv::RuntimeLibrary<XauLibrary>> library(
      "libXau.so.6", [](wv::DynamicLibrary& library, XauLibrary& l) {
        library.Find("XauGetBestAuthByAddr", &l.getBestAuthByAddr);
        library.Find("XauDisposeAuth", &l.disposeAuth);
      });
  return library->Get();
}

// The entry's address: this host's name for a local connection (a UNIX
// socket, or a TCP loopback address), else the peer's IP address.
struct EntryAddress {
  unsigned short family = xau::kFamilyLocal;
  std::string address;
};

bool PeerAddress(int socket, EntryAddress* entry) {
  sockaddr_storage peer = {};
  socklen_t length = sizeof(peer);
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (peer.ss_family == AF_INET6) {
    const in6_addr& address = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
      const auto* v4 = reinterpret_cast<const char*>(address.s6_addr) + 12;
      if (std::memcmp(v4, "\x7f\0\0\x01", 4) != 0) {
        entry->family = xau::kFamilyInternet;
        entry->address.assign(v4, 4);
      }
    } else if (!IN6_IS_ADDR_LOOPBACK(&address)) {
      entry->family = xau::kFamilyInternet6;
      entry->address.assign(reinterpret_cast<const char*>(address.s6_addr), 16);
    }
  } else if (peer.ss_family == AF_INET) {
    const in_addr& address = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    if (address.s_addr != htonl(INADDR_LOOPBACK)) {
      entry->family = xau::kFamilyInternet;
      entry->address.assign(reinterpret_cast<const char*>(&address.s_addr), 4);
    }
  } else if (peer.ss_family != AF_UNIX) {
    return false;
  }
  if (entry->family != xau::kFamilyLocal) return true;
  std::array<char, 256> host{};
  if (gethostname(host.data(), host.size() - 1) != 0) return false;
  entry->address = host.data();
  return true;
}

}  // namespace

Authorization FindAuthorization(int socket, int display) {
  const XauLibrary* xau = Xau();
  EntryAddress entry;
  if (xau == nullptr || !PeerAddress(socket, &entry)) return {};
  const std::string number = std::to_string(display);
  std::array<char*, 2> names = {const_cast<char*>(kXdmName), const_cast<char*>(kCookieName)};
  const std::array<int, 2> lengths = {static_cast<int>(std::strlen(kXdmName)),
                                      static_cast<int>(std::strlen(kCookieName))};
  const std::unique_ptr<xau::Xauth, xau::DisposeAuthFunction> found(
      xau->getBestAuthByAddr(entry.family, static_cast<unsigned short>(entry.address.size()),
                             entry.address.data(), static_cast<unsigned short>(number.size()),
                             number.data(), static_cast<int>(names.size()), names.data(),
                             lengths.data()),
      xau->disposeAuth);
  if (found == nullptr) return {};
  Authorization authorization;
  authorization.name.assign(found->name, found->name_length);
  authorization.data.assign(found->data, found->data_length);
  authorization.kind =
      authorization.name == kCookieName ? Authorization::Kind::kCookie : Authorization::Kind::kXdm;
  return authorization;
}

}  // namespace x11
