#include "framework/run/mask_connection_string.h"

#include "framework/text/compare_no_case.h"

namespace qex {
namespace {

// Every blank a driver skips around a keyword, line ends included.
bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view TrimWhiteSpace(std::string_view s) {
  while (!s.empty() && IsWhiteSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhiteSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool IsPasswordWord(std::string_view word) { return EqualsNoCase(word, "PWD") || EqualsNoCase(word, "PASSWORD"); }

bool IsPasswordKeyword(std::string_view key) { return IsPasswordWord(TrimWhiteSpace(key)); }

bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Where an option's keyword may start inside a value: its start, or after a
// blank, a brace or a separator (libpq's "a=1 password=x", "{a=1;pwd=x}").
bool StartsOption(std::string_view value, std::size_t i) {
  if (i == 0) return true;
  const char before = value[i - 1];
  return IsWhiteSpace(before) || before == '{' || before == ';' || before == ',';
}

// The index of the closing brace of a value that starts with a braced part
// ("}}" is a brace of the value itself), else the value's size: a password
// masked inside the braces never takes that brace with it, so the masked
// text parses into the same parts as the text it came from.
std::size_t ClosingBrace(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && IsWhiteSpace(value[i])) ++i;
  if (i >= value.size() || value[i] != '{') return value.size();
  for (++i; i < value.size(); ++i) {
    if (value[i] != '}') continue;
    if (i + 1 < value.size() && value[i + 1] == '}') {
      ++i;
      continue;
    }
    return i;
  }
  return value.size();
}

// Position just past an option value inside another value, at most 'limit':
// a quoted value ('...' with backslash escapes, as libpq writes them) to its
// closing quote, and then, as an unquoted value, up to a blank or a closing
// brace ("}}" is a brace of the value itself). A ";" may belong to a
// password: it is masked with it.
std::size_t EndOfOptionValue(std::string_view value, std::size_t i, std::size_t limit) {
  if (i < limit && value[i] == '\'') {
    for (++i; i < limit && value[i] != '\''; ++i) {
      if (value[i] == '\\' && i + 1 < limit) ++i;
    }
    if (i < limit) ++i;
  }
  while (i < limit && !IsWhiteSpace(value[i])) {
    if (value[i] == '}') {
      if (i + 1 < limit && value[i + 1] == '}') {
        i += 2;
        continue;
      }
      break;
    }
    ++i;
  }
  return i;
}

// A value with the password options it carries for the driver's own client
// library masked; everything else unchanged.
std::string MaskOptionsInValue(std::string_view value) {
  std::string masked;
  masked.reserve(value.size());
  const std::size_t closing = ClosingBrace(value);
  std::size_t i = 0;
  while (i < value.size()) {
    if (!IsWordCharacter(value[i]) || !StartsOption(value, i)) {
      masked.push_back(value[i++]);
      continue;
    }
    std::size_t wordEnd = i;
    while (wordEnd < value.size() && IsWordCharacter(value[wordEnd])) ++wordEnd;
    std::size_t equals = wordEnd;
    while (equals < value.size() && IsWhiteSpace(value[equals])) ++equals;
    if (equals < value.size() && value[equals] == '=' && IsPasswordWord(value.substr(i, wordEnd - i))) {
      masked.append(value.substr(i, equals + 1 - i));
      masked.append("***");
      std::size_t start = equals + 1;
      while (start < value.size() && IsWhiteSpace(value[start])) ++start;
      i = EndOfOptionValue(value, start, start < closing ? closing : value.size());
    } else {
      masked.append(value.substr(i, wordEnd - i));
      i = wordEnd;
    }
  }
  return masked;
}

// Position just past the value that starts at 'from' (the character after
// "="): the next ";" outside braces, or the end of the text. A braced value
// ends at its closing "}" ("}}" stands for a literal brace inside it).
std::size_t EndOfValue(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && IsWhiteSpace(text[i])) ++i;
  if (i < text.size() && text[i] == '{') {
    ++i;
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
    const bool hasValue = equals != std::string_view::npos &&
                          (semicolon == std::string_view::npos || equals < semicolon);
    std::size_t partEnd;
    if (!hasValue) {
      partEnd = semicolon == std::string_view::npos ? text.size() : semicolon;
      masked.append(text.substr(partStart, partEnd - partStart));
    } else {
      partEnd = EndOfValue(text, equals + 1);
      masked.append(text.substr(partStart, equals + 1 - partStart));
      if (IsPasswordKeyword(text.substr(partStart, equals - partStart))) {
        masked.append("***");
      } else {
        masked.append(MaskOptionsInValue(text.substr(equals + 1, partEnd - equals - 1)));
      }
    }
    if (partEnd >= text.size()) break;
    masked.push_back(';');
    partStart = partEnd + 1;
  }
  return masked;
}

}  // namespace qex
