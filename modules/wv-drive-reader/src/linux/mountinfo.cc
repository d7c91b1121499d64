#include "src/linux/mountinfo.h"

#include <algorithm>
#include <charconv>

namespace reader::mountinfo {
namespace {

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Fields are separated by single spaces; the kernel escapes every space
// inside one. Taken one at a time, so that a line costs no list of them.
class Fields {
 public:
  explicit Fields(std::string_view line) : line_(line) {}

  // False once the line has no field left; an empty field is one.
  bool Next(std::string_view* field) {
    if (start_ > line_.size()) return false;
    size_t end = line_.find(' ', start_);
    if (end == std::string_view::npos) end = line_.size();
    *field = line_.substr(start_, end - start_);
    start_ = end + 1;
    return true;
  }

 private:
  std::string_view line_;
  size_t start_ = 0;
};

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
  // The runs between backslashes are taken whole.
  for (size_t at = 0; at < text.size();) {
    const size_t backslash = std::min(text.find('\\', at), text.size());
    decoded.append(text.substr(at, backslash - at));
    if (backslash == text.size()) break;
    const std::string_view escape = text.substr(backslash, 4);
    if (escape.size() == 4 && escape[1] >= '0' && escape[1] <= '3' && IsOctalDigit(escape[2]) &&
        IsOctalDigit(escape[3])) {
      decoded.push_back(
          static_cast<char>((escape[1] - '0') * 64 + (escape[2] - '0') * 8 + (escape[3] - '0')));
      at = backslash + 4;
    } else {
      decoded.push_back('\\');
      at = backslash + 1;
    }
  }
  return decoded;
}

// id parent major:minor root mount-point options [optional...] - type source super-options
std::optional<Mount> ParseLine(std::string_view line) {
  Fields fields(line);
  constexpr size_t kFixedBefore = 6;
  std::string_view fixed[kFixedBefore];
  for (std::string_view& field : fixed) {
    if (!fields.Next(&field)) return std::nullopt;
  }
  unsigned parent = 0;
  Mount mount;
  if (!ParseNumber(fixed[0], &mount.id) || !ParseNumber(fixed[1], &parent) ||
      !ParseDevice(fixed[2], &mount.major, &mount.minor)) {
    return std::nullopt;
  }
  std::string_view field;
  do {
    if (!fields.Next(&field)) return std::nullopt;
  } while (field != "-");
  // The type and the source follow the separator; the super options may be
  // missing on old kernels.
  std::string_view type;
  std::string_view source;
  if (!fields.Next(&type) || !fields.Next(&source)) return std::nullopt;
  if (fixed[3].empty() || fixed[4].empty() || type.empty()) return std::nullopt;
  mount.root = DecodeOctalEscapes(fixed[3]);
  mount.mountPoint = DecodeOctalEscapes(fixed[4]);
  mount.fsType = DecodeOctalEscapes(type);
  mount.source = DecodeOctalEscapes(source);
  if (std::string_view superOptions; fields.Next(&superOptions)) {
    mount.superOptions = DecodeOctalEscapes(superOptions);
  }
  return mount;
}

}  // namespace reader::mountinfo
