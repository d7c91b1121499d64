// The Text Input Source Services calls (Carbon, HIToolbox) the keyboard
// module uses, declared from Apple's public reference.
#ifndef TOOLS_MAC_CHECK_INCLUDE_HITOOLBOX_TEXTINPUTSOURCES_H_
#define TOOLS_MAC_CHECK_INCLUDE_HITOOLBOX_TEXTINPUTSOURCES_H_

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __TISInputSource* TISInputSourceRef;

// Property keys for TISGetInputSourceProperty.
extern const CFStringRef kTISPropertyInputSourceCategory;
extern const CFStringRef kTISPropertyInputSourceIsSelectCapable;
extern const CFStringRef kTISPropertyInputSourceIsEnabled;
extern const CFStringRef kTISPropertyLocalizedName;

// Value of the category property of every keyboard input source.
extern const CFStringRef kTISCategoryKeyboardInputSource;

// Names of the distributed notifications posted when the selected keyboard
// input source changes, and when the set of enabled keyboard input sources
// changes.
extern const CFStringRef kTISNotifySelectedKeyboardInputSourceChanged;
extern const CFStringRef kTISNotifyEnabledKeyboardInputSourcesChanged;

// The caller owns the array (Create rule).
CFArrayRef TISCreateInputSourceList(CFDictionaryRef properties, Boolean includeAllInstalled);
// The caller owns the source (Copy rule).
TISInputSourceRef TISCopyCurrentKeyboardInputSource(void);
// Borrowed from the source; the key decides the CoreFoundation type.
void* TISGetInputSourceProperty(TISInputSourceRef inputSource, CFStringRef propertyKey);
OSStatus TISSelectInputSource(TISInputSourceRef inputSource);

#ifdef __cplusplus
}
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_HITOOLBOX_TEXTINPUTSOURCES_H_
