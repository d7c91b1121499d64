// Foundation API of macOS 10.10 that GNUstep lacks (NSProcessInfo.h).
#ifndef MODULES_WV_ELEVATED_TEST_MAC_SDK_FOUNDATION_ADDITIONS_H_
#define MODULES_WV_ELEVATED_TEST_MAC_SDK_FOUNDATION_ADDITIONS_H_

#import <Foundation/Foundation.h>

typedef struct {
  NSInteger majorVersion;
  NSInteger minorVersion;
  NSInteger patchVersion;
} NSOperatingSystemVersion;

@interface NSProcessInfo (MacOS1010)
- (BOOL)isOperatingSystemAtLeastVersion:(NSOperatingSystemVersion)version;
@end

#endif  // MODULES_WV_ELEVATED_TEST_MAC_SDK_FOUNDATION_ADDITIONS_H_
