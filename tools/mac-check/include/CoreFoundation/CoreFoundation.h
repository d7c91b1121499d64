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

// Run loops (CFRunLoop.h): a thread's own loop, and a source of version 0
// that another thread signals.
typedef unsigned long CFHashCode;
typedef struct __CFRunLoop* CFRunLoopRef;
typedef struct __CFRunLoopSource* CFRunLoopSourceRef;
typedef CFStringRef CFRunLoopMode;

extern const CFRunLoopMode kCFRunLoopDefaultMode;

typedef struct {
  CFIndex version;
  void* info;
  const void* (*retain)(const void* info);
  void (*release)(const void* info);
  CFStringRef (*copyDescription)(const void* info);
  Boolean (*equal)(const void* info1, const void* info2);
  CFHashCode (*hash)(const void* info);
  void (*schedule)(void* info, CFRunLoopRef rl, CFRunLoopMode mode);
  void (*cancel)(void* info, CFRunLoopRef rl, CFRunLoopMode mode);
  void (*perform)(void* info);
} CFRunLoopSourceContext;

CFRunLoopRef CFRunLoopGetCurrent(void);
void CFRunLoopRun(void);
void CFRunLoopStop(CFRunLoopRef rl);
void CFRunLoopWakeUp(CFRunLoopRef rl);
// The caller owns the source (Create rule).
CFRunLoopSourceRef CFRunLoopSourceCreate(CFAllocatorRef allocator, CFIndex order,
                                         CFRunLoopSourceContext* context);
void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode);
void CFRunLoopSourceSignal(CFRunLoopSourceRef source);

// Notification centers (CFNotificationCenter.h).
typedef struct __CFNotificationCenter* CFNotificationCenterRef;
typedef CFStringRef CFNotificationName;
typedef void (*CFNotificationCallback)(CFNotificationCenterRef center, void* observer,
                                       CFNotificationName name, const void* object,
                                       CFDictionaryRef userInfo);

enum CFNotificationSuspensionBehavior : CFIndex {
  CFNotificationSuspensionBehaviorDrop = 1,
  CFNotificationSuspensionBehaviorCoalesce = 2,
  CFNotificationSuspensionBehaviorHold = 3,
  CFNotificationSuspensionBehaviorDeliverImmediately = 4,
};

// Borrowed: the process has one, never released.
CFNotificationCenterRef CFNotificationCenterGetDistributedCenter(void);
void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callBack, CFStringRef name,
                                     const void* object,
                                     CFNotificationSuspensionBehavior suspensionBehavior);
void CFNotificationCenterRemoveEveryObserver(CFNotificationCenterRef center, const void* observer);

#ifdef __cplusplus
}
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_COREFOUNDATION_COREFOUNDATION_H_
