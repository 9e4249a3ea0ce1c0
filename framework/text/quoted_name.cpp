/*
 * Decides whether a name can stand bare, wraps it in quotes, and looks it up in a sorted word
 * list.
 */
#include "framework/text/quoted_name.h"

#include <algorithm>
#include <cstring>

namespace qex {
namespace {

// Plain ranges instead of isalpha, whose answer depends on the locale.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsRegularIdentifier(std::string_view name) {
  if (name.empty() || IsAsciiDigit(name[0])) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'; });
}

std::string QuotedName(std::string_view name, std::string_view quote) {
  if (quote.empty()) return std::string(name);
  std::string quoted(quote);
  for (std::size_t at = 0; at < name.size();) {
    // The quote may be longer than one character, so it is matched and skipped whole. With ' as
    // the quote, a'b becomes 'a''b'.
    if (name.compare(at, quote.size(), quote) == 0) {
      quoted.append(quote).append(quote);
      at += quote.size();
    } else {
      quoted += name[at++];
    }
  }
  return quoted.append(quote);
}

bool IsListedWord(std::string_view name, const char* const* words, std::size_t count) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // The search needs the words in strcmp order, byte by byte; a misplaced word may not be found.
  return std::binary_search(words, words + count, lower.c_str(),
                            [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

}  // namespace qex
