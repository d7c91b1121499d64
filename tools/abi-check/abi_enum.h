// Enumerations of ours beside the system's, for the check units that pair
// them: the same underlying type, then each enumerator's value.
#ifndef TOOLS_ABI_CHECK_ABI_ENUM_H_
#define TOOLS_ABI_CHECK_ABI_ENUM_H_

#include <type_traits>

#include "abi_match.h"

// An enumeration of ours stands for the system's when both have one
// underlying type; their values are compared with ABI_CHECK_ENUMERATOR.
#define ABI_CHECK_ENUM(Ours, Theirs)                                                          \
  ABI_CHECK_OPAQUE(Ours, Theirs);                                                             \
  static_assert(std::is_same_v<std::underlying_type_t<Ours>, std::underlying_type_t<Theirs>>, \
                #Ours ": underlying type differs from " #Theirs)
#define ABI_CHECK_ENUMERATOR(ours, theirs)                                      \
  static_assert(static_cast<long long>(ours) == static_cast<long long>(theirs), \
                #ours " is not " #theirs)

#endif  // TOOLS_ABI_CHECK_ABI_ENUM_H_
