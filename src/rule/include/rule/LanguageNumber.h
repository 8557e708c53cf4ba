// The stored interface language as a number: 0 Chinese, 1 English.
#pragma once

#include <cstdint>
#include <string_view>

namespace rule {

// Converts the stored text as the runtime converts a text to a 16-bit integer through its leading
// number: leading blanks are skipped, a text that does not start with a number gives 0, the number
// is rounded to the nearest whole number with halves going to the even neighbour. A result outside
// -32768..32767 raises failure 6 (overflow).
std::int16_t LanguageNumber(std::string_view stored);

}  // namespace rule
