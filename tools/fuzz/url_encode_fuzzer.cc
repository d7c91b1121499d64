// stringutil::UrlEncode against an encoder written from RFC 3986 alone:
// sections 2.3 (the unreserved set) and 2.1 (upper-case "%XX" for the rest).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lib/cpp/stringutil/stringutil.h"

namespace {

bool IsUnreservedByRfc3986(unsigned char byte) {
  static const std::string kUnreserved =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
  return kUnreserved.find(static_cast<char>(byte)) != std::string::npos;
}

std::string ReferenceEncode(const std::string& text) {
  std::string out;
  for (unsigned char byte : text) {
    if (byte != 0 && IsUnreservedByRfc3986(byte)) {
      out.push_back(static_cast<char>(byte));
    } else {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", byte);
      out.append(escape, 3);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string encoded = stringutil::UrlEncode(text);
  if (encoded != ReferenceEncode(text)) {
    std::fprintf(stderr, "UrlEncode differs from the reference:\n  got      %s\n  expected %s\n",
                 encoded.c_str(), ReferenceEncode(text).c_str());
    std::abort();
  }
  return 0;
}
