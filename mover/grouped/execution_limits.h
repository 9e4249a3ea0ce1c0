// How much one multi-row execution of a grouped load carries at most, the
// same for every statement form (arrays, JSON texts, upserts): records, and
// bytes of values.
#pragma once

#include <cstddef>

#include "framework/odbc/column_set.h"

namespace qex {

inline constexpr std::size_t kRowsPerExecution = 10000;
inline constexpr std::size_t kBytesPerExecution = std::size_t{16} << 20;

// The records added to the next execution, and their bytes of values.
struct ExecutionFill {
  std::size_t rows = 0;
  std::size_t bytes = 0;

  void Count(const ColumnSet& values) {
    for (const ColumnDescriptor& value : values) bytes += value.value.size();
    ++rows;
  }
  bool Full() const { return rows >= kRowsPerExecution || bytes >= kBytesPerExecution; }
  void Clear() { rows = bytes = 0; }
};

}  // namespace qex
