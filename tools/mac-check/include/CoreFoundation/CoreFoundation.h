// The CoreFoundation types, functions and constants the macOS adapters use,
// declared from Apple's public reference of what each takes and returns.
// Only for type-checking the adapters on Linux: nothing here is defined, so
// nothing that includes it can link.
#ifndef TOOLS_MAC_CHECK_INCLUDE_COREFOUNDATION_COREFOUNDATION_H_
#define TOOLS_MAC_CHECK_INCLUDE_COREFOUNDATION_COREFOUNDATION_H_

#include <stdint.h>

// Toll-free bridged types name their Foundation class, so a cast of a
// CoreFoundation reference to an unrelated Foundation class is diagnosed.
#define MAC_CHECK_BRIDGED_TO(cls) __attribute__((objc_bridge(cls)))

#ifdef __cplusplus
extern "C" {
#endif

// MacTypes
typedef unsigned char Boolean;
typedef int32_t OSStatus;

typedef long CFIndex;
typedef unsigned long CFOptionFlags;
typedef const void* CFTypeRef;

typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct MAC_CHECK_BRIDGED_TO(NSString) __CFString* CFStringRef;
typedef const struct MAC_CHECK_BRIDGED_TO(NSArray) __CFArray* CFArrayRef;
typedef const struct MAC_CHECK_BRIDGED_TO(NSDictionary) __CFDictionary* CFDictionaryRef;
typedef const struct MAC_CHECK_BRIDGED_TO(NSNumber) __CFBoolean* CFBooleanRef;
typedef const struct MAC_CHECK_BRIDGED_TO(NSURL) __CFURL* CFURLRef;

enum CFComparisonResult : CFIndex {
  kCFCompareLessThan = -1,
  kCFCompareEqualTo = 0,
  kCFCompareGreaterThan = 1,
};

// An options word: 0 asks for the exact, case-sensitive comparison.
typedef CFOptionFlags CFStringCompareFlags;

extern const CFAllocatorRef kCFAllocatorDefault;

void CFRelease(CFTypeRef cf);

CFIndex CFArrayGetCount(CFArrayRef theArray);
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);

Boolean CFBooleanGetValue(CFBooleanRef boolean);

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key);
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key);

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions);

#ifdef __cplusplus
}
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_COREFOUNDATION_COREFOUNDATION_H_
