#include "mountinfo.h"

#include <charconv>
#include <vector>

namespace reader::mountinfo {
namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Fields are separated by single spaces; the kernel escapes every space
// inside one.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    fields.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

bool ParseNumber(std::string_view text, unsigned* number) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, *number);
  return error == std::errc() && stop == end;
}

bool ParseDevice(std::string_view text, unsigned* major, unsigned* minor) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  return ParseNumber(text.substr(0, colon), major) && ParseNumber(text.substr(colon + 1), minor);
}

}  // namespace

std::string DecodeOctalEscapes(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && text.size() - i >= 4 && text[i + 1] >= '0' && text[i + 1] <= '3' &&
        IsOctalDigit(text[i + 2]) && IsOctalDigit(text[i + 3])) {
      decoded.push_back(static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                          (text[i + 3] - '0')));
      i += 3;
    } else {
      decoded.push_back(text[i]);
    }
  }
  return decoded;
}

// id parent major:minor root mount-point options [optional...] - type source super-options
std::optional<Mount> ParseLine(std::string_view line) {
  const std::vector<std::string_view> fields = SplitFields(line);
  constexpr size_t kFixedBefore = 6;
  if (fields.size() < kFixedBefore + 3) return std::nullopt;
  unsigned parent = 0;
  Mount mount;
  if (!ParseNumber(fields[0], &mount.id) || !ParseNumber(fields[1], &parent) ||
      !ParseDevice(fields[2], &mount.major, &mount.minor)) {
    return std::nullopt;
  }
  size_t separator = kFixedBefore;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  // The type and the source follow the separator; the super options may be
  // missing on old kernels.
  if (separator + 2 >= fields.size()) return std::nullopt;
  if (fields[3].empty() || fields[4].empty() || fields[separator + 1].empty()) return std::nullopt;
  mount.root = DecodeOctalEscapes(fields[3]);
  mount.mountPoint = DecodeOctalEscapes(fields[4]);
  mount.fsType = DecodeOctalEscapes(fields[separator + 1]);
  mount.source = DecodeOctalEscapes(fields[separator + 2]);
  if (separator + 3 < fields.size()) mount.superOptions = DecodeOctalEscapes(fields[separator + 3]);
  return mount;
}

}  // namespace reader::mountinfo
