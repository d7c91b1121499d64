// Debian's libobjc ships no blocks runtime header, yet GNUstep's headers
// include one as soon as the compiler has blocks. Only the two entry points
// and the macros GNUstep's headers name are needed for a syntax check.
#ifndef TOOLS_MAC_CHECK_INCLUDE_OBJC_BLOCKS_RUNTIME_H_
#define TOOLS_MAC_CHECK_INCLUDE_OBJC_BLOCKS_RUNTIME_H_

#ifdef __cplusplus
extern "C" {
#endif

void* _Block_copy(const void* block);
void _Block_release(const void* block);

#ifdef __cplusplus
}
#endif

#ifndef Block_copy
#define Block_copy(x) ((__typeof__(x))_Block_copy((const void*)(x)))
#endif
#ifndef Block_release
#define Block_release(x) _Block_release((const void*)(x))
#endif

#endif  // TOOLS_MAC_CHECK_INCLUDE_OBJC_BLOCKS_RUNTIME_H_
