// GNUstep's NSProcessInfo, plus Apple's version test (macOS 10.10), declared
// from Apple's public reference.
#ifndef TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSPROCESSINFO_H_
#define TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSPROCESSINFO_H_

#include_next <Foundation/NSProcessInfo.h>

typedef struct {
  NSInteger majorVersion;
  NSInteger minorVersion;
  NSInteger patchVersion;
} NSOperatingSystemVersion;

@interface NSProcessInfo (MacCheckVersionTest)
- (BOOL)isOperatingSystemAtLeastVersion:(NSOperatingSystemVersion)version;
@end

#endif  // TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_NSPROCESSINFO_H_
