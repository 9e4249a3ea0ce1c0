// The key=value parts of an ODBC connection string, as the driver manager
// splits them: parts separated by ";", a braced value ("{a;b}") may hold
// ";" and "}}" is a brace inside it. One reader for every place that looks
// into a connection string (driver settings, the libpq parameters, the
// MariaDB found-rows option).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace qex {

struct ConnectionAttribute {
  std::string key;    // trimmed
  std::string value;  // trimmed, a braced value without its braces
  // Where the value stands in the text: from its first character (after
  // the "=" and blanks) to the ";" that ends the part (or the end).
  std::size_t valueStart = 0;
  std::size_t valueEnd = 0;
};

// The parts in order; a part without a key is left out.
std::vector<ConnectionAttribute> ParseConnectionAttributes(const std::string& text);

// The first part whose key is one of 'keys' (any case), or nullptr.
const ConnectionAttribute* FindAttribute(const std::vector<ConnectionAttribute>& attributes,
                                         std::initializer_list<const char*> keys);

// The last part whose key is one of 'keys': the setting the driver keeps.
const ConnectionAttribute* LastAttribute(const std::vector<ConnectionAttribute>& attributes,
                                         std::initializer_list<const char*> keys);

}  // namespace qex
