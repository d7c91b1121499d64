// The CoreGraphics window-list names the macOS adapter uses, with Apple's
// types (CGWindow.h).
#ifndef MODULES_WV_ELEVATED_TEST_MAC_SDK_COREGRAPHICS_COREGRAPHICS_H_
#define MODULES_WV_ELEVATED_TEST_MAC_SDK_COREGRAPHICS_COREGRAPHICS_H_

#include <stdint.h>

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t CGWindowID;
typedef uint32_t CGWindowListOption;
enum {
  kCGWindowListOptionAll = 0,
  kCGWindowListOptionOnScreenOnly = (1 << 0),
};
#define kCGNullWindowID ((CGWindowID)0)

extern const CFStringRef kCGWindowName;

CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);

#ifdef __cplusplus
}
#endif

#endif  // MODULES_WV_ELEVATED_TEST_MAC_SDK_COREGRAPHICS_COREGRAPHICS_H_
