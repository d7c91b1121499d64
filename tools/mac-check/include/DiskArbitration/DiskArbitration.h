// The DiskArbitration calls the drive reader uses, declared from Apple's
// public reference. Sessions, disks and descriptions follow the Create/Copy
// rule and are released with CFRelease. A session scheduled on a dispatch
// queue calls its registered callbacks there; a match of NULL matches every
// disk, and a NULL queue unschedules the session.
#ifndef TOOLS_MAC_CHECK_INCLUDE_DISKARBITRATION_DISKARBITRATION_H_
#define TOOLS_MAC_CHECK_INCLUDE_DISKARBITRATION_DISKARBITRATION_H_

#include <CoreFoundation/CoreFoundation.h>
#include <dispatch/dispatch.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct __DASession* DASessionRef;
typedef struct __DADisk* DADiskRef;

DASessionRef DASessionCreate(CFAllocatorRef allocator);
DADiskRef DADiskCreateFromVolumePath(CFAllocatorRef allocator, DASessionRef session, CFURLRef path);
CFDictionaryRef DADiskCopyDescription(DADiskRef disk);
const char* DADiskGetBSDName(DADiskRef disk);

typedef void (*DADiskAppearedCallback)(DADiskRef disk, void* context);
typedef void (*DADiskDisappearedCallback)(DADiskRef disk, void* context);
typedef void (*DADiskDescriptionChangedCallback)(DADiskRef disk, CFArrayRef keys, void* context);

// The description keys that change when a volume is mounted or unmounted.
extern CFArrayRef kDADiskDescriptionWatchVolumePath;

void DARegisterDiskAppearedCallback(DASessionRef session, CFDictionaryRef match,
                                    DADiskAppearedCallback callback, void* context);
void DARegisterDiskDisappearedCallback(DASessionRef session, CFDictionaryRef match,
                                       DADiskDisappearedCallback callback, void* context);
void DARegisterDiskDescriptionChangedCallback(DASessionRef session, CFDictionaryRef match,
                                              CFArrayRef watch,
                                              DADiskDescriptionChangedCallback callback,
                                              void* context);
void DASessionSetDispatchQueue(DASessionRef session, dispatch_queue_t queue);

#ifdef __cplusplus
}
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_DISKARBITRATION_DISKARBITRATION_H_
