/*
 * Reads whole numbers straight from a string view, with no need for a closing NUL. One scanner
 * takes blanks, a sign and the digits as the given form allows, and keeps the magnitude unsigned
 * until the sign is applied at the end. The leading-number readers call it with a fixed form and
 * turn "no number" into 0.
 */
#include "framework/text/whole_number.h"

#include <climits>

namespace qex {
namespace {

// White space as the C library's isspace sees it in the "C" locale.
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The magnitude of the most negative long long: where counting stops without a limit.
constexpr unsigned long long kMagnitudeCap = 1ULL << 63;

}  // namespace

std::optional<long long> ReadWholeNumber(std::string_view text, const WholeNumberForm& form) {
  std::size_t at = 0;
  if (form.leadingBlanks) {
    while (at < text.size() && IsBlank(text[at])) ++at;
  }
  bool negative = false;
  if (form.sign && at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t firstDigit = at;
  const auto limit = static_cast<unsigned long long>(form.countUpTo);
  unsigned long long magnitude = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    const auto digit = static_cast<unsigned long long>(text[at] - '0');
    if (limit > 0) {
      // With a limit of 1000, "123456" stops growing at 1234; the later digits are still consumed,
      // so they do not count as trailing text.
      if (magnitude < limit) magnitude = magnitude * 10 + digit;
    } else {
      // Tested before multiplying, so the product cannot wrap; once at the cap, the magnitude
      // stays there.
      magnitude = magnitude > (kMagnitudeCap - digit) / 10 ? kMagnitudeCap : magnitude * 10 + digit;
    }
  }
  if (at == firstDigit || (!form.trailingText && at != text.size())) return std::nullopt;
  // 2^63 itself ends here too: with a minus sign it is exactly LLONG_MIN, without one it does not
  // fit.
  if (magnitude >= kMagnitudeCap) return negative ? LLONG_MIN : LLONG_MAX;
  const auto number = static_cast<long long>(magnitude);
  return negative ? -number : number;
}

bool AllDigits(std::string_view text, std::size_t from, std::size_t to) {
  if (from >= to || to > text.size()) return false;
  for (std::size_t i = from; i < to; ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

bool IsPlainInteger(std::string_view text) {
  // A lone "-" leaves an empty range, which AllDigits refuses.
  const std::size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
  return AllDigits(text, sign, text.size());
}

long long LeadingNumber(std::string_view text) { return ReadWholeNumber(text, kLeadingNumber).value_or(0); }

int LeadingInteger(std::string_view text) {
  const long long number = LeadingNumber(text);
  if (number > INT_MAX) return INT_MAX;
  if (number < INT_MIN) return INT_MIN;
  return static_cast<int>(number);
}

}  // namespace qex
