// The one reader of whole numbers in texts: the parameters, the values of
// catalog rows, the counts a server answers. The places differ only in
// what may stand around the digits and in how they keep a number too large
// to count; each names its form.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace qex {

struct WholeNumberForm {
  bool leadingBlanks = false;  // white space before the number is skipped
  bool sign = false;           // a '+' or '-' may stand before the digits
  bool trailingText = false;   // what follows the digits is ignored; else nothing may
  // Digits that come once the number has reached this are read but no
  // longer counted: the number stays far from overflow and still stands for
  // "more than any". 0: every digit counts, and a number beyond the range of
  // long long is its nearest end, as the C library's strtoll gives it.
  long long countUpTo = 0;
};

// Digits and nothing else.
inline constexpr WholeNumberForm kDigitsOnly{};
// A sign, then digits and nothing else.
inline constexpr WholeNumberForm kSignedDigits{false, true, false, 0};
// As strtol reads a text when its end is checked: blanks, a sign, the
// digits and nothing after them.
inline constexpr WholeNumberForm kWholeText{true, true, false, 0};
// As strtoll reads a text: blanks, a sign, the digits, then anything.
inline constexpr WholeNumberForm kLeadingNumber{true, true, true, 0};

// The number a text holds in that form, or none when it holds none (no
// digits where the form wants them, or text after them it does not allow).
std::optional<long long> ReadWholeNumber(std::string_view text, const WholeNumberForm& form);

// Whether the characters of 'text' from 'from' up to 'to' are one or more
// digits (false where 'to' is not past 'from').
bool AllDigits(std::string_view text, std::size_t from, std::size_t to);
// "-12", "007": digits after an optional minus sign, nothing else: the
// plain form of an integer that every reader of a value's text reads alike.
bool IsPlainInteger(std::string_view text);

// The number at the start of a text in kLeadingNumber form, 0 when there is
// none: strtoll(text, nullptr, 10).
long long LeadingNumber(std::string_view text);
// The same within int: numbers beyond its range saturate.
int LeadingInteger(std::string_view text);

}  // namespace qex
