// The description and current values of the columns of a result set (or of
// the parameters of a prepared statement). Every value travels as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qex {

struct ColumnDescriptor {
  int columnCount = 0;       // entries in the whole set
  std::string columnName;    // at most 31 characters
  int keyFlag = 0;           // 1 for a "PK_" column
  int sqlType = 0;           // ODBC SQL data type
  long long columnSize = 0;  // characters for text, precision for numbers
  int decimalDigits = 0;
  int nullable = 0;          // 0 no nulls, 1 nullable, 2 unknown
  int nullFlag = 0;          // 1 when the current value is NULL
  std::string value;         // current value; never cut
  long indicator = 0;        // -3 text, -1 NULL, when bound as a parameter

  // Set by a parameter binding: a fixed buffer the driver reads at execution.
  std::vector<char> parameterBuffer;
};

using ColumnSet = std::vector<ColumnDescriptor>;

// A name longer than 3 characters beginning with "PK_" in any letter case.
bool IsKeyColumnName(std::string_view name);

// Removes trailing spaces (the space character only).
void TrimTrailingBlanks(std::string& text);

// Room for every text form a value of this SQL type can take, multi-byte
// characters included, plus the terminator.
std::size_t TextCapacityForType(int sqlType, long long columnSize, int decimalDigits);

}  // namespace qex
