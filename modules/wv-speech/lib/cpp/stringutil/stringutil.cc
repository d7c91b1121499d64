#include "lib/cpp/stringutil/stringutil.h"

#include <array>
#include <climits>
#include <cstring>
#include <cwchar>

namespace stringutil {
namespace {

constexpr size_t kInvalid = static_cast<size_t>(-1);
constexpr size_t kIncomplete = static_cast<size_t>(-2);

// Character by character, to stop exactly where conversion fails.
std::wstring ConvertiblePrefix(const std::string& text) {
  std::wstring result;
  const char* next = text.c_str();
  const char* const end = next + std::strlen(next);
  std::mbstate_t state{};
  while (next < end) {
    wchar_t character;
    const size_t used = std::mbrtowc(&character, next, end - next, &state);
    if (used == kInvalid || used == kIncomplete || used == 0) break;
    result.push_back(character);
    next += used;
  }
  return result;
}

std::string ConvertiblePrefix(const std::wstring& text) {
  std::string result;
  std::mbstate_t state{};
  char bytes[MB_LEN_MAX];
  for (const wchar_t* next = text.c_str(); *next != L'\0'; ++next) {
    const size_t length = std::wcrtomb(bytes, *next, &state);
    if (length == kInvalid) break;
    result.append(bytes, length);
  }
  return result;
}

struct Escape {
  char text[3];
  unsigned char length;  // 1 for a byte passed unchanged, else 3
};

constexpr bool IsUnreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

constexpr std::array<Escape, 256> MakeEscapes() {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::array<Escape, 256> escapes{};
  for (unsigned value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    if (IsUnreserved(byte)) {
      escapes[value] = {{static_cast<char>(byte), 0, 0}, 1};
    } else {
      escapes[value] = {{'%', kHex[value >> 4], kHex[value & 15]}, 3};
    }
  }
  return escapes;
}

constexpr std::array<Escape, 256> kEscapes = MakeEscapes();

}  // namespace

std::wstring ToWstring(const std::string& text) {
  const char* source = text.c_str();
  std::mbstate_t state{};
  const size_t length = std::mbsrtowcs(nullptr, &source, 0, &state);
  if (length == kInvalid) return ConvertiblePrefix(text);
  std::wstring result(length, L'\0');
  source = text.c_str();
  state = std::mbstate_t{};
  std::mbsrtowcs(&result[0], &source, length, &state);
  return result;
}

std::string ToString(const std::wstring& text) {
  const wchar_t* source = text.c_str();
  std::mbstate_t state{};
  const size_t length = std::wcsrtombs(nullptr, &source, 0, &state);
  if (length == kInvalid) return ConvertiblePrefix(text);
  std::string result(length, '\0');
  source = text.c_str();
  state = std::mbstate_t{};
  std::wcsrtombs(&result[0], &source, length, &state);
  return result;
}

// Sized exactly by a first pass. Every escape is written as three bytes and
// the write position advanced by its length; the two spare bytes at the end
// take the overhang of a last unchanged byte and are cut off again.
std::string UrlEncode(const std::string& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  size_t length = 0;
  for (size_t i = 0; i < size; ++i) length += kEscapes[bytes[i]].length;
  std::string result(length + 2, '\0');
  char* out = &result[0];
  for (size_t i = 0; i < size; ++i) {
    const Escape& escape = kEscapes[bytes[i]];
    std::memcpy(out, escape.text, 3);
    out += escape.length;
  }
  result.resize(length);
  return result;
}

}  // namespace stringutil
