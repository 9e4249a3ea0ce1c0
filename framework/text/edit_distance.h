// How far apart two names are, for suggesting the name a typo meant.
#pragma once

#include <cstddef>
#include <string_view>

namespace qex {

// The fewest single-character insertions, deletions and substitutions that
// turn one text into the other, letter case ignored (ASCII).
std::size_t EditDistanceNoCase(std::string_view a, std::string_view b);

}  // namespace qex
