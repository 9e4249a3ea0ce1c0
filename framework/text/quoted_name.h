// Names written into a statement or script as delimited identifiers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qex {

// A name of ASCII letters, digits and underscores that does not begin with
// a digit: the only names any database may read bare (unless it reserves
// them or folds their letters).
bool IsRegularIdentifier(std::string_view name);

// 'name' between two 'quote's, each quote inside it doubled; 'name' as it
// is where 'quote' is empty (a data source that has no quoting).
std::string QuotedName(std::string_view name, std::string_view quote);

// Whether 'name' (letter case ignored) is among 'words', which are sorted
// in small letters.
bool IsListedWord(std::string_view name, const char* const* words, std::size_t count);

}  // namespace qex
