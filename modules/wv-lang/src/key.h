// Reading a listing key back as a position. Pure, so it can be fuzzed alone.
#ifndef MODULES_WV_LANG_SRC_KEY_H_
#define MODULES_WV_LANG_SRC_KEY_H_

#include <cstdint>
#include <optional>
#include <string>

namespace lang {

// Formatted stream extraction of a 32-bit signed integer, decimal, leading
// white space skipped: an optional sign and the digits after it form the
// number and the first other character ends it ("3abc" reads 3, "01" reads
// 1, "0x3" reads 0). Text that starts with neither a digit nor a sign, and a
// sign without a digit, read 0; numbers beyond 32 bits read as the nearer
// bound. Absent only for text that is empty or all white space, from which
// no number is read at all.
std::optional<int32_t> ReadKey(const std::string& key);

}  // namespace lang

#endif  // MODULES_WV_LANG_SRC_KEY_H_
