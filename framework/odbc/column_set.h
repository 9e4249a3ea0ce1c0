// The description and current values of the columns of a result set (or of
// the parameters of a prepared statement). Every value travels as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qex {

struct ColumnDescriptor {
  int columnCount = 0;       // entries in the whole set
  std::string columnName;    // whole; the programs refuse names over kColumnNameWidth characters
  // The name as a statement writes it where the data source needs it
  // quoted (set by the description); empty: the name as it is.
  std::string quotedName;
  int keyFlag = 0;           // 1 for a "PK_" column
  int sqlType = 0;           // ODBC SQL data type
  long long columnSize = 0;  // characters for text, precision for numbers
  int decimalDigits = 0;
  int nullable = 0;          // 0 no nulls, 1 nullable, 2 unknown
  int nullFlag = 0;          // 1 when the current value is NULL
  std::string value;         // current value; never cut
  long indicator = 0;        // -3 text, -1 NULL, when bound as a parameter

  // The described size is only the driver's default for a type without a
  // declared length (an unbounded or long type): as a parameter, the column
  // then takes a value of any length, which the data source itself judges.
  bool sizeIsNominal = false;

  // Set by a parameter binding: the buffer the driver reads at execution
  // (text, or the bytes of a binary column), which grows to the value it is
  // to hold, and the marker it is bound to.
  std::vector<char> parameterBuffer;
  int parameterNumber = 0;
};

using ColumnSet = std::vector<ColumnDescriptor>;

// One value of a row where it lies (a bound buffer, a line read, a
// column's value), or NULL: for writing it without a copy first.
struct ValueView {
  std::string_view text;
  bool isNull = false;
};

// The column's name as the statements on its data source write it.
inline const std::string& StatementName(const ColumnDescriptor& column) {
  return column.quotedName.empty() ? column.columnName : column.quotedName;
}

// A name longer than 3 characters beginning with "PK_" in any letter case.
bool IsKeyColumnName(std::string_view name);

// Removes trailing spaces (the space character only).
void TrimTrailingBlanks(std::string& text);

// Room for every text form a value of this SQL type can take, multi-byte
// characters included, plus the terminator.
std::size_t TextCapacityForType(int sqlType, long long columnSize, int decimalDigits);

// SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY: values travel as text of two
// hexadecimal digits per byte, and are sent to the data source as bytes.
bool IsBinaryType(int sqlType);
// The date, time and timestamp types, in either ODBC version's codes.
bool IsTemporalType(int sqlType);
// Upper-case hexadecimal text of the bytes.
void AppendHex(std::string& text, const char* bytes, std::size_t length);
// The bytes of a hexadecimal text (either letter case) into 'bytes';
// false when the text is not an even number of hexadecimal digits.
bool DecodeHex(std::string_view text, std::vector<char>& bytes, std::size_t& length);

// Characters of a UTF-8 text (bytes that do not start a character are not
// counted; a text in another encoding counts about its bytes).
std::size_t CharacterCount(std::string_view text);

// Where an entry's size is a limit, the room its longest value takes as a
// parameter: the bytes of a binary value, or every text form of its type
// with the terminator (TextCapacityForType).
std::size_t ParameterCapacity(const ColumnDescriptor& entry);

// Whether a value can be given to an entry bound as a parameter: a binary
// column takes hexadecimal text only; a column of declared size takes what
// fits its ParameterCapacity, a column of nominal size any length.
enum class ValueFit { kFits, kTooLong, kNotHex };
ValueFit FitParameter(const ColumnDescriptor& entry, std::string_view value);

}  // namespace qex
