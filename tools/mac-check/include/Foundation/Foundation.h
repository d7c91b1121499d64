// GNUstep's Foundation, with the pieces of Apple's that it lacks added by the
// forwarding headers beside this one, and CoreFoundation, which Apple's
// Foundation brings with it.
#ifndef TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_FOUNDATION_H_
#define TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_FOUNDATION_H_

#include_next <Foundation/Foundation.h>

#include <CoreFoundation/CoreFoundation.h>
#include <Foundation/NSFileManager.h>
#include <Foundation/NSProcessInfo.h>
#include <Foundation/NSURL.h>

#endif  // TOOLS_MAC_CHECK_INCLUDE_FOUNDATION_FOUNDATION_H_
