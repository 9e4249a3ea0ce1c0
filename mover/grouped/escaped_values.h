// The text formats of the databases' own bulk loads (PostgreSQL's COPY,
// MariaDB's LOAD DATA) write a value as it is but for a few bytes, each
// written as a backslash and a letter, and NULL as \N.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace qex {

// For each byte, the letter its escape ends in; 0 for a byte that goes as it is.
struct ValueEscapes {
  explicit ValueEscapes(std::initializer_list<std::pair<char, char>> escapes) {
    for (const auto& escape : escapes) letter[static_cast<unsigned char>(escape.first)] = escape.second;
  }
  char letter[256] = {};
};

// Appends a value in such a format: \N for NULL, else the value with its
// bytes escaped as 'escapes' says.
void AppendEscapedValue(std::string& line, const std::string& value, bool isNull, const ValueEscapes& escapes);

}  // namespace qex
