// The libdispatch queue calls the drive reader uses, declared from Apple's
// public reference (dispatch_queue_create: a label, which may be NULL, and
// DISPATCH_QUEUE_SERIAL, which is NULL, for a serial queue). On macOS a queue
// is an Objective-C object; here it is only an opaque reference that no
// other type converts to.
#ifndef TOOLS_MAC_CHECK_INCLUDE_DISPATCH_DISPATCH_H_
#define TOOLS_MAC_CHECK_INCLUDE_DISPATCH_DISPATCH_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct dispatch_queue_s* dispatch_queue_t;
typedef struct dispatch_queue_attr_s* dispatch_queue_attr_t;

#define DISPATCH_QUEUE_SERIAL NULL

dispatch_queue_t dispatch_queue_create(const char* label, dispatch_queue_attr_t attr);

#ifdef __cplusplus
}
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_DISPATCH_DISPATCH_H_
