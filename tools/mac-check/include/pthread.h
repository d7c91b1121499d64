// <pthread.h> as macOS has it: the system's, plus the Darwin extension the
// keyboard adapter uses, declared from Apple's pthread_main_np(3).
#ifndef TOOLS_MAC_CHECK_INCLUDE_PTHREAD_H_
#define TOOLS_MAC_CHECK_INCLUDE_PTHREAD_H_

#include_next <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

// Non-zero on the process's main thread, 0 on any other.
int pthread_main_np(void);

#ifdef __cplusplus
}
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_PTHREAD_H_
