#pragma once

#include <string_view>

namespace qex {

// 0 when a and b are equal ignoring ASCII letter case, -1 or 1 by the first
// differing upper-cased byte; -2 when either text has 1000 or more characters,
// so that such a text equals nothing.
int CompareNoCase(std::string_view a, std::string_view b);

// Convenience for the frequent equality test.
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }

}  // namespace qex
