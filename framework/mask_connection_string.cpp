/*
 * Copies an ODBC connection string with the value of each PWD or PASSWORD key replaced by "***".
 * The text is walked part by part, a part ending where EndOfValue finds the end of its value, and
 * all other text is copied as it stands.
 */
#include "mask_connection_string.h"

#include "compare_no_case.h"

namespace qex {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsPasswordKeyword(std::string_view key) {
  key = TrimBlanks(key);
  return EqualsNoCase(key, "PWD") || EqualsNoCase(key, "PASSWORD");
}

// Position just past the value that starts at 'from' (the character after
// "="): the next ";" outside braces, or the end of the text. A braced value
// ends at its closing "}" ("}}" stands for a literal brace inside it).
std::size_t EndOfValue(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '{') {
    ++i;
    // In "{x;y}};z}" the "}}" is stepped over and the last "}" ends the value, so neither
    // semicolon does. Without a closing brace the value runs to the end of the text.
    while (i < text.size()) {
      if (text[i] == '}') {
        if (i + 1 < text.size() && text[i + 1] == '}') {
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      ++i;
    }
  }
  // Text between the closing brace and the next semicolon still counts as value, so it is masked
  // too.
  const std::size_t semicolon = text.find(';', i);
  return semicolon == std::string_view::npos ? text.size() : semicolon;
}

}  // namespace

std::string MaskConnectionString(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  std::size_t partStart = 0;
  while (partStart <= text.size()) {
    const std::size_t semicolon = text.find(';', partStart);
    const std::size_t equals = text.find('=', partStart);
    // An "=" after the next semicolon belongs to a later part: this one has no value.
    const bool hasValue = equals != std::string_view::npos &&
                          (semicolon == std::string_view::npos || equals < semicolon);
    std::size_t partEnd;
    if (hasValue && IsPasswordKeyword(text.substr(partStart, equals - partStart))) {
      partEnd = EndOfValue(text, equals + 1);
      masked.append(text.substr(partStart, equals + 1 - partStart));
      masked.append("***");
    } else {
      // Other values need the brace rule as well, or a semicolon inside braces would start a new
      // part.
      partEnd = hasValue ? EndOfValue(text, equals + 1)
                         : (semicolon == std::string_view::npos ? text.size() : semicolon);
      masked.append(text.substr(partStart, partEnd - partStart));
    }
    if (partEnd >= text.size()) break;
    masked.push_back(';');
    partStart = partEnd + 1;
  }
  return masked;
}

}  // namespace qex
