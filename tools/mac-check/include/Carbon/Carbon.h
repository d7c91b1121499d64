// Carbon brings ApplicationServices and HIToolbox with it on macOS.
#ifndef TOOLS_MAC_CHECK_INCLUDE_CARBON_CARBON_H_
#define TOOLS_MAC_CHECK_INCLUDE_CARBON_CARBON_H_

#include <ApplicationServices/ApplicationServices.h>
#include <CoreFoundation/CoreFoundation.h>
#include <HIToolbox/HIToolbox.h>

#endif  // TOOLS_MAC_CHECK_INCLUDE_CARBON_CARBON_H_
