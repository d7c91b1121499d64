// The CoreFoundation names the macOS adapter uses, with Apple's types.
#ifndef MODULES_WV_ELEVATED_TEST_MAC_SDK_COREFOUNDATION_COREFOUNDATION_H_
#define MODULES_WV_ELEVATED_TEST_MAC_SDK_COREFOUNDATION_COREFOUNDATION_H_

#ifdef __cplusplus
extern "C" {
#endif

typedef const void* CFTypeRef;
typedef long CFIndex;
typedef const struct __CFArray* CFArrayRef;
typedef const struct __CFDictionary* CFDictionaryRef;
typedef const struct __CFString* CFStringRef;

void CFRelease(CFTypeRef object);
CFIndex CFArrayGetCount(CFArrayRef array);
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

#ifdef __cplusplus
}
#endif

#endif  // MODULES_WV_ELEVATED_TEST_MAC_SDK_COREFOUNDATION_COREFOUNDATION_H_
