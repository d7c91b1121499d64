// stringutil::ToWstring and ToString in a UTF-8 locale. The first input byte
// picks the direction; the rest is narrow text, or wide text four bytes per
// character. Against a decoder and an encoder written from RFC 3629:
// - text that is UTF-8 converts exactly and comes back unchanged;
// - other text converts at least up to its first ill-formed sequence, and
//   whatever converts comes back as a prefix of the original.
// The C library may accept more than RFC 3629 (glibc still takes the old 5-
// and 6-byte forms past U+10FFFF), hence "at least" for ill-formed text.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lib/cpp/stringutil/stringutil.h"

namespace {

bool IsScalarValue(uint32_t c) { return c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes until the end or the first ill-formed sequence; `complete` tells
// which.
std::u32string DecodeUtf8(const std::string& text, bool* complete) {
  std::u32string out;
  size_t i = 0;
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    size_t length;
    uint32_t c;
    uint32_t least;
    if (lead < 0x80) {
      length = 1, c = lead, least = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, c = lead & 0x07, least = 0x10000;
    } else {
      break;
    }
    if (text.size() - i < length) break;
    size_t k = 1;
    for (; k < length && (byte(i + k) & 0xC0) == 0x80; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
    if (k < length || c < least || !IsScalarValue(c)) break;
    out.push_back(c);
    i += length;
  }
  *complete = i == text.size();
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::u32string ToU32(const std::wstring& text) {
  std::u32string out;
  for (wchar_t c : text) out.push_back(static_cast<char32_t>(c));
  return out;
}

template <typename Text>
bool StartsWith(const Text& text, const Text& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

void CheckNarrow(const std::string& input) {
  const std::string text = input.substr(0, input.find('\0'));
  bool wellFormed = false;
  const std::u32string expected = DecodeUtf8(text, &wellFormed);
  const std::wstring wide = stringutil::ToWstring(input);
  const std::string back = stringutil::ToString(wide);
  if (wellFormed) {
    if (ToU32(wide) != expected) Fail("ToWstring of UTF-8 text differs from the decoder");
    if (back != text) Fail("UTF-8 text did not survive ToWstring and ToString");
  } else {
    if (!StartsWith(ToU32(wide), expected)) Fail("ToWstring lost characters before the fault");
    if (!StartsWith(text, back)) Fail("ToString(ToWstring) is not a prefix of the text");
  }
}

void CheckWide(const uint8_t* data, size_t size) {
  std::wstring input;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    uint32_t c;
    std::memcpy(&c, data + i, 4);
    input.push_back(static_cast<wchar_t>(c));
  }
  const std::wstring text = input.substr(0, input.find(L'\0'));
  std::u32string scalars;
  for (wchar_t c : text) {
    if (!IsScalarValue(static_cast<uint32_t>(c))) break;
    scalars.push_back(static_cast<char32_t>(c));
  }
  const bool allScalars = scalars.size() == text.size();
  const std::string narrow = stringutil::ToString(input);
  const std::wstring back = stringutil::ToWstring(narrow);
  if (allScalars) {
    if (narrow != EncodeUtf8(scalars)) Fail("ToString differs from the encoder");
    if (back != text) Fail("wide text did not survive ToString and ToWstring");
  } else {
    if (!StartsWith(narrow, EncodeUtf8(scalars))) Fail("ToString lost characters before the fault");
    if (!StartsWith(text, back)) Fail("ToWstring(ToString) is not a prefix of the text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr) Fail("no C.UTF-8 locale");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    CheckWide(data + 1, size - 1);
  } else {
    CheckNarrow(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  return 0;
}
