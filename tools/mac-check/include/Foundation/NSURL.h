// GNUstep's NSURL, plus the key type Apple's declares its resource keys with.
// GNUstep declares the volume keys themselves (NSURLVolumeNameKey,
// NSURLVolumeIsRemovableKey, NSURLVolumeIsReadOnlyKey).
#ifndef TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSURL_H_
#define TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSURL_H_

#include_next <Foundation/NSURL.h>

typedef NSString* NSURLResourceKey;

#endif  // TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSURL_H_
