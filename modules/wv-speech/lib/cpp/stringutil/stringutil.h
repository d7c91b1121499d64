// String conversions for native code of the module: narrow (multibyte, in
// the character-type locale the thread has when called) to wide text and
// back, and percent-encoding for URLs. They keep no state and may be called
// on any thread.
#ifndef MODULES_WV_SPEECH_LIB_CPP_STRINGUTIL_STRINGUTIL_H_
#define MODULES_WV_SPEECH_LIB_CPP_STRINGUTIL_STRINGUTIL_H_

#include <string>

namespace stringutil {

// Converts up to the first NUL byte. On a sequence the locale cannot
// convert (or one cut off by the end), returns the characters before it.
[[gnu::visibility("default")]] std::wstring ToWstring(const std::string& text);

// Converts up to the first NUL character. On a character the locale cannot
// convert, returns the narrow form of the characters before it.
[[gnu::visibility("default")]] std::string ToString(const std::wstring& text);

// Every byte (NUL included) outside RFC 3986's unreserved set, A-Z a-z 0-9
// "-" "." "_" "~", becomes "%" and two upper-case hexadecimal digits.
[[gnu::visibility("default")]] std::string UrlEncode(const std::string& text);

}  // namespace stringutil

#endif  // MODULES_WV_SPEECH_LIB_CPP_STRINGUTIL_STRINGUTIL_H_
