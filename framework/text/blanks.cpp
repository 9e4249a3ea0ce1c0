/*
 * Finds and strips surrounding blanks and tabs; the trimmed result is a view into the caller's
 * text, not a copy.
 */
#include "framework/text/blanks.h"

namespace qex {
namespace {

constexpr std::string_view kBlanks = " \t";

}  // namespace

bool IsBlank(std::string_view text) { return text.find_first_not_of(kBlanks) == std::string_view::npos; }

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // A non-blank exists here, so the backward search succeeds.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace qex
