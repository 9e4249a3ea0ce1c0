// How much one multi-row execution of a grouped load carries at most, the
// same for every statement form (arrays, JSON texts, upserts): records, and
// bytes of values.
#pragma once

#include <cstddef>

namespace qex {

inline constexpr std::size_t kRowsPerExecution = 10000;
inline constexpr std::size_t kBytesPerExecution = std::size_t{16} << 20;

}  // namespace qex
