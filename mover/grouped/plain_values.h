// The plain forms of numbers that every reader of a value's text reads
// alike, whatever it makes of other spellings ("+5", " 7", "1e2").
#pragma once

#include <cstddef>
#include <string>

namespace qex {

// Whether the characters of 'text' from 'from' up to 'to' are one or more digits.
bool AllDigits(const std::string& text, std::size_t from, std::size_t to);
// "-12", "007": digits after an optional minus sign.
bool IsPlainInteger(const std::string& value);

}  // namespace qex
