// The DiskArbitration calls the drive reader uses, declared from Apple's
// public reference. Sessions, disks and descriptions follow the Create/Copy
// rule and are released with CFRelease.
#ifndef TOOLS_MAC_CHECK_INCLUDE_DISKARBITRATION_DISKARBITRATION_H_
#define TOOLS_MAC_CHECK_INCLUDE_DISKARBITRATION_DISKARBITRATION_H_

#include <CoreFoundation/CoreFoundation.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __DASession* DASessionRef;
typedef struct __DADisk* DADiskRef;

DASessionRef DASessionCreate(CFAllocatorRef allocator);
DADiskRef DADiskCreateFromVolumePath(CFAllocatorRef allocator, DASessionRef session, CFURLRef path);
CFDictionaryRef DADiskCopyDescription(DADiskRef disk);
const char* DADiskGetBSDName(DADiskRef disk);

#ifdef __cplusplus
}
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_DISKARBITRATION_DISKARBITRATION_H_
