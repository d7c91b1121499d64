// Force-included before every adapter. GCC's <objc/objc.h> spells YES and NO
// as casts and nil as (id)0: then `@YES` is no boxed literal and `error:nil`
// is no null pointer in C++. Apple's SDK spells them as clang's boolean
// literals and nullptr; redefine them that way once objc.h has been seen, so
// the adapters are checked against the spelling they are built with.
#ifndef TOOLS_MAC_CHECK_PRELUDE_H_
#define TOOLS_MAC_CHECK_PRELUDE_H_

#include <objc/objc.h>

#undef YES
#undef NO
#undef nil
#undef Nil
#define YES __objc_yes
#define NO __objc_no
#define nil nullptr
#define Nil nullptr

#endif  // TOOLS_MAC_CHECK_PRELUDE_H_
