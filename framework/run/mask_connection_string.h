#pragma once

#include <string>
#include <string_view>

namespace qex {

// Returns the connection string with the value of every password attribute
// (keyword PWD or PASSWORD in any letter case, any white space around the
// keyword) replaced by "***". Attributes are separated by ";", except inside a
// braced value such as PWD={a;b}, which is masked whole. A password option
// inside another attribute's value, such as psqlODBC's
// pqopt={password=secret}, is masked too. Everything else is kept as typed.
std::string MaskConnectionString(std::string_view text);

}  // namespace qex
