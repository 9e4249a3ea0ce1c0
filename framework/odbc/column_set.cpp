#include "framework/odbc/column_set.h"

#include <sql.h>
#include <sqlext.h>

#include "framework/text/compare_no_case.h"

namespace qex {

bool IsKeyColumnName(std::string_view name) {
  return name.size() > 3 && CompareNoCase(name.substr(0, 3), "PK_") == 0;
}

void TrimTrailingBlanks(std::string& text) {
  const std::size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}

std::size_t TextCapacityForType(int sqlType, long long columnSize, int decimalDigits) {
  const std::size_t size = columnSize > 0 ? static_cast<std::size_t>(columnSize) : 0;
  constexpr std::size_t kUtf8BytesPerCharacter = 4;
  // Any decimal or floating-point text of a double that a driver writes,
  // with sign and exponent: MariaDB's are in fixed notation down to e-15
  // ("-0.0000000000000012345678901234568", 34 characters). The database
  // judges the number itself.
  constexpr std::size_t kFloatingPointText = 64;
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
      return (size == 0 ? 255 : size) * 2 + 1;  // hexadecimal text (a parameter holds the bytes)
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

bool IsBinaryType(int sqlType) {
  return sqlType == SQL_BINARY || sqlType == SQL_VARBINARY || sqlType == SQL_LONGVARBINARY;
}

bool IsTemporalType(int sqlType) {
  switch (sqlType) {
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP:
      return true;
    default:
      return false;
  }
}

void AppendHex(std::string& text, const char* bytes, std::size_t length) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text.reserve(text.size() + 2 * length);
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsHexText(std::string_view text) {
  if (text.size() % 2 != 0) return false;
  for (const char c : text) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}

}  // namespace

bool DecodeHex(std::string_view text, std::vector<char>& bytes, std::size_t& length) {
  if (!IsHexText(text)) return false;
  length = text.size() / 2;
  if (bytes.size() < length) bytes.resize(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>((HexDigit(text[2 * i]) << 4) | HexDigit(text[2 * i + 1]));
  }
  return true;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

std::size_t ParameterCapacity(const ColumnDescriptor& entry) {
  if (IsBinaryType(entry.sqlType)) return entry.columnSize > 0 ? static_cast<std::size_t>(entry.columnSize) : 255;
  return TextCapacityForType(entry.sqlType, entry.columnSize, entry.decimalDigits);
}

ValueFit FitParameter(const ColumnDescriptor& entry, std::string_view value) {
  if (entry.parameterBuffer.empty()) return ValueFit::kFits;  // not bound
  if (IsBinaryType(entry.sqlType)) {
    if (!IsHexText(value)) return ValueFit::kNotHex;
    return entry.sizeIsNominal || value.size() / 2 <= ParameterCapacity(entry) ? ValueFit::kFits : ValueFit::kTooLong;
  }
  // Text is sent with its terminator.
  return entry.sizeIsNominal || value.size() < ParameterCapacity(entry) ? ValueFit::kFits : ValueFit::kTooLong;
}

}  // namespace qex
