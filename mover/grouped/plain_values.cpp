/*
 * Checks number text character by character, accepting only '0' to '9' whatever the locale.
 */
#include "mover/grouped/plain_values.h"

#include <algorithm>

namespace qex {

bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
  // all_of is true for an empty range, so without this "" and "-" would pass.
  if (from >= to) return false;
  return std::all_of(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool IsPlainInteger(const std::string& value) {
  const std::size_t sign = !value.empty() && value[0] == '-' ? 1 : 0;
  return AllDigits(value, sign, value.size());
}

}  // namespace qex
