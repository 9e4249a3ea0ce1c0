/*
 * Splits a connection string into its parts in one pass and looks parts up by key. The parser
 * moves a single index over the text, noting both the decoded value and the raw range it came
 * from, so a caller can read a setting or replace it in place. The two lookups compare keys
 * without regard to case and differ only in which duplicate they return.
 */
#include "framework/odbc/connection_attributes.h"

#include <cctype>

#include "framework/text/compare_no_case.h"

namespace qex {
namespace {

std::string Trimmed(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

bool KeyIsOneOf(const std::string& key, std::initializer_list<const char*> keys) {
  for (const char* candidate : keys) {
    if (EqualsNoCase(key, candidate)) return true;
  }
  return false;
}

}  // namespace

std::vector<ConnectionAttribute> ParseConnectionAttributes(const std::string& text) {
  std::vector<ConnectionAttribute> attributes;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t keyStart = i;
    while (i < text.size() && text[i] != '=' && text[i] != ';') ++i;
    ConnectionAttribute attribute;
    attribute.key = Trimmed(text.substr(keyStart, i - keyStart));
    if (i < text.size() && text[i] == '=') {
      ++i;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      // The raw range keeps the braces that the value loses: "Driver={a;b}}c};" gives the value
      // "a;b}c" with valueStart 7, at the "{", and valueEnd 15, at the last ";".
      attribute.valueStart = i;
      if (i < text.size() && text[i] == '{') {
        for (++i; i < text.size(); ++i) {
          if (text[i] == '}') {
            if (i + 1 < text.size() && text[i + 1] == '}') {
              attribute.value.push_back('}');
              ++i;
              continue;
            }
            ++i;
            break;
          }
          attribute.value.push_back(text[i]);
        }
        while (i < text.size() && text[i] != ';') ++i;
      } else {
        const std::size_t valueStart = i;
        while (i < text.size() && text[i] != ';') ++i;
        attribute.value = Trimmed(text.substr(valueStart, i - valueStart));
      }
    } else {
      // A part without "=" keeps its key, with an empty value and an empty range at its end.
      attribute.valueStart = i;
    }
    attribute.valueEnd = i;
    if (!attribute.key.empty()) attributes.push_back(std::move(attribute));
    // Without this step an index standing on ";" would never advance and the loop would not end.
    if (i < text.size()) ++i;  // the ";"
  }
  return attributes;
}

// The pointer returned by either lookup points into 'attributes' and lasts only as long as that
// vector stays unchanged. With "UID=a;uid=b" this one finds "a" and LastAttribute "b".
const ConnectionAttribute* FindAttribute(const std::vector<ConnectionAttribute>& attributes,
                                         std::initializer_list<const char*> keys) {
  for (const ConnectionAttribute& attribute : attributes) {
    if (KeyIsOneOf(attribute.key, keys)) return &attribute;
  }
  return nullptr;
}

const ConnectionAttribute* LastAttribute(const std::vector<ConnectionAttribute>& attributes,
                                         std::initializer_list<const char*> keys) {
  const ConnectionAttribute* last = nullptr;
  for (const ConnectionAttribute& attribute : attributes) {
    if (KeyIsOneOf(attribute.key, keys)) last = &attribute;
  }
  return last;
}

}  // namespace qex
