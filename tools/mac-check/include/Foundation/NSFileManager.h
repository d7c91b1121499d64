// GNUstep's NSFileManager, plus Apple's volume enumeration (macOS 10.6) and
// the attribute key type, declared from Apple's public reference.
#ifndef TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSFILEMANAGER_H_
#define TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSFILEMANAGER_H_

#include_next <Foundation/NSFileManager.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSURL.h>

typedef NSString* NSFileAttributeKey;

// An options word, as the options are combined with |.
typedef NSUInteger NSVolumeEnumerationOptions;
enum : NSVolumeEnumerationOptions {
  NSVolumeEnumerationSkipHiddenVolumes = 1UL << 1,
};

@interface NSFileManager (MacCheckVolumeEnumeration)
// nil when the volumes cannot be listed.
- (NSArray<NSURL*>*)
    mountedVolumeURLsIncludingResourceValuesForKeys:(NSArray<NSURLResourceKey>*)propertyKeys
                                            options:(NSVolumeEnumerationOptions)options;
@end

#endif  // TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSFILEMANAGER_H_
