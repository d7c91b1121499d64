// Objective-C++ only: the ownership and text rules every macOS adapter
// follows.
#ifndef WV_APPLE_H_
#define WV_APPLE_H_

#import <CoreFoundation/CoreFoundation.h>
#import <Foundation/Foundation.h>

#include <optional>
#include <string>

namespace wv {

// Releases a reference that a Create or Copy call handed over; null is no
// reference at all.
template <typename Reference>
class CFOwned {
 public:
  explicit CFOwned(Reference reference) : reference_(reference) {}
  ~CFOwned() {
    if (reference_ != nullptr) CFRelease(reference_);
  }
  CFOwned(const CFOwned&) = delete;
  CFOwned& operator=(const CFOwned&) = delete;

  Reference get() const { return reference_; }
  explicit operator bool() const { return reference_ != nullptr; }

 private:
  Reference reference_;
};

// Copied at once: the text belongs to the string object. Absent for no string
// and for a string with no UTF-8 form.
inline std::optional<std::string> CopyUtf8(NSString* text) {
  const char* utf8 = [text UTF8String];
  if (utf8 == nullptr) return std::nullopt;
  return std::string(utf8);
}

}  // namespace wv

#endif  // WV_APPLE_H_
