// The CoreGraphics window-list call the screen-capture check uses, declared
// from Apple's public reference.
#ifndef TOOLS_MAC_CHECK_INCLUDE_COREGRAPHICS_COREGRAPHICS_H_
#define TOOLS_MAC_CHECK_INCLUDE_COREGRAPHICS_COREGRAPHICS_H_

#include <CoreFoundation/CoreFoundation.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t CGWindowID;

// An options word, as the list options are combined with |.
typedef uint32_t CGWindowListOption;
enum : CGWindowListOption {
  kCGWindowListOptionOnScreenOnly = 1u << 0,
};

#define kCGNullWindowID ((CGWindowID)0)

// Key of a window-information dictionary; absent for windows whose name the
// caller may not read.
extern const CFStringRef kCGWindowName;

// NULL outside a GUI session; the caller owns the array.
CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow);

#ifdef __cplusplus
}
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_COREGRAPHICS_COREGRAPHICS_H_
