#include "column_set.h"

#include <sql.h>
#include <sqlext.h>

#include "compare_no_case.h"

namespace qex {

bool IsKeyColumnName(std::string_view name) {
  return name.size() > 3 && CompareNoCase(name.substr(0, 3), "PK_") == 0;
}

void TrimTrailingBlanks(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  // A text of blanks alone finds no last character and is erased from 0, leaving it empty.
  text.erase(last == std::string::npos ? 0 : last + 1);
}

std::size_t TextCapacityForType(int sqlType, long long columnSize, int decimalDigits) {
  const std::size_t size = columnSize > 0 ? static_cast<std::size_t>(columnSize) : 0;
  constexpr std::size_t kUtf8BytesPerCharacter = 4;
  // Any decimal or floating-point text form of a double, with sign and exponent.
  constexpr std::size_t kFloatingPointText = 33;
  switch (sqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
      return (size == 0 ? 255 : size) * kUtf8BytesPerCharacter + 1;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
      return (size == 0 ? 255 : size) * 2 + 1;  // hexadecimal text
    case SQL_DECIMAL:
    case SQL_NUMERIC: {
      // sign, point, a leading zero, and digits beyond the precision that some
      // drivers show for a scale larger than stated; at least the room of a
      // floating-point text, which a source without exact numbers delivers
      const std::size_t exact = size + static_cast<std::size_t>(decimalDigits > 0 ? decimalDigits : 0) + 4;
      return exact > kFloatingPointText ? exact : kFloatingPointText;
    }
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return kFloatingPointText;
    default:
      return (size < 64 ? 64 : size * kUtf8BytesPerCharacter) + 1;  // dates, times, intervals, others
  }
}

}  // namespace qex
