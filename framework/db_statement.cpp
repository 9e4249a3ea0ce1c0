/*
 * Runs one ODBC statement at a time on a borrowed connection and carries every value as text in
 * 'columns'. A query goes through OpenQuery, which already reads the first row, and then FetchNext
 * for each further one. A prepared statement goes through Prepare, BindParameter, CopyValuesByName
 * or direct values, and ExecutePrepared, which may be repeated. ODBC return codes pass through
 * Record, and Fail adds the driver's diagnostics, so callers read the outcome from the status
 * members as well as from the returned bool.
 */
#include "db_statement.h"

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstring>
#include <type_traits>

#include "compare_no_case.h"
#include "text_widths.h"

namespace qex {

// BindParameter gives the driver the address of a descriptor's long as an SQLLEN*; with types of
// different width it would access the wrong bytes.
static_assert(std::is_same_v<SQLLEN, long>, "indicators are stored as long");

// Only the handle is taken over, so the connection must stay open for as long as this statement is
// used.
DBStatement::DBStatement(DBConnection& connection) : connectionHandle_(connection.connectionHandle()) {}

DBStatement::~DBStatement() {
  Release();
  qex::ClearDiagnostics(diagnostics);
}

void DBStatement::Record(short returnCode) {
  diagnostics.lastReturnCode = returnCode;
  callSucceeded = OdbcSucceeded(returnCode);
  succeeded = callSucceeded;
}

// Must be called before the statement handle is freed, since the diagnostic records are read from
// it. Returns false so that a caller can leave with it directly.
bool DBStatement::Fail() {
  RecordDiagnostics(diagnostics, SQL_HANDLE_STMT, statement_.get());
  succeeded = false;
  return false;
}

int DBStatement::BuildQualifiedName() {
  switch (databaseKind) {
    case 1:
      qualifiedName = catalogName + "." + schemaName + "." + tableName;
      break;
    case 2:
      qualifiedName = tableName;
      break;
    case 3:
    case 4:
      qualifiedName = schemaName + "." + tableName;
      break;
    default:
      break;
  }
  succeeded = true;
  return 1;
}

bool DBStatement::AllocateAndExecute(const std::string& text) {
  Record(statement_.Allocate(SQL_HANDLE_STMT, connectionHandle_));
  if (!callSucceeded) {
    succeeded = false;
    return false;
  }
  // ODBC takes the text through a non-const pointer, so it gets a copy of its own.
  std::string copy = text;
  Record(SQLExecDirect(statement_.get(), reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS));
  return callSucceeded;
}

// Fetches no row: success leaves the statement open with 'columns' describing the table.
bool DBStatement::ValidateTable() {
  BuildQualifiedName();
  statementText = "SELECT * FROM " + qualifiedName;
  if (!AllocateAndExecute(statementText)) return Fail();
  return DescribeColumns();
}

// Tells whether the text yields a result set: a SELECT has columns, an UPDATE has none and gives
// false. The count is taken before the handle is freed, and 'columns' is left alone.
bool DBStatement::ExecuteAndTestColumns(const std::string& text) {
  if (!AllocateAndExecute(text)) return Fail();
  const int count = ResultColumnCount();
  statement_.Free();
  succeeded = count != 0;
  return succeeded;
}

// On success the first row is already in 'columns', and firstRowPending stays true until FetchNext
// runs; a caller that fetches before using it loses that row. The columns are described before the
// fetch because GetRowData reads as many as 'columns' holds. A result without rows also returns
// false.
bool DBStatement::OpenQuery(const std::string& text) {
  endOfData = false;
  firstRowPending = true;
  if (!AllocateAndExecute(text)) return Fail();
  DescribeColumns();
  Record(SQLFetchScroll(statement_.get(), SQL_FETCH_NEXT, 0));
  if (!callSucceeded) return Fail();
  return GetRowData();
}

bool DBStatement::FetchNext() {
  Record(SQLFetchScroll(statement_.get(), SQL_FETCH_NEXT, 0));
  if (callSucceeded) {
    succeeded = GetRowData();
    firstRowPending = false;
    endOfData = false;
    return succeeded;
  }
  RecordDiagnostics(diagnostics, SQL_HANDLE_STMT, statement_.get());
  firstRowPending = false;
  succeeded = false;
  // The end of the rows and a failed fetch both return false; endOfData tells them apart.
  endOfData = diagnostics.lastReturnCode == SQL_NO_DATA;
  return false;
}

bool DBStatement::DescribeColumns() {
  const int n = ResultColumnCount();
  // Replaces all descriptors, and with them any parameter buffers bound earlier.
  columns.assign(static_cast<std::size_t>(n), ColumnDescriptor{});
  succeeded = callSucceeded;
  for (int i = 0; i < n; ++i) {
    ColumnDescriptor& entry = columns[static_cast<std::size_t>(i)];
    DescribeColumn(i, entry.columnName, entry.sqlType, entry.columnSize, entry.decimalDigits, entry.nullable);
    entry.columnCount = n;
    entry.keyFlag = IsKeyColumnName(entry.columnName) ? 1 : 0;
    entry.value.reserve(static_cast<std::size_t>(entry.columnSize > 0 ? entry.columnSize : 0) + 4);
  }
  return succeeded;
}

bool DBStatement::DescribeColumn(int index, std::string& name, int& type, long long& size, int& digits,
                                 int& nullableCode) {
  type = 0;
  size = 0;
  digits = 0;
  nullableCode = 0;
  // One byte more than is stored, for the terminator; a longer name arrives cut to
  // kColumnNameStored characters.
  std::array<SQLCHAR, kColumnNameStored + 1> nameBuffer{};
  SQLSMALLINT nameLength = 0, sqlType = 0, decimalDigits = 0, nullability = 0;
  SQLULEN columnSize = 0;
  Record(SQLDescribeCol(statement_.get(), static_cast<SQLUSMALLINT>(index + 1), nameBuffer.data(),
                        static_cast<SQLSMALLINT>(nameBuffer.size()), &nameLength, &sqlType, &columnSize,
                        &decimalDigits, &nullability));
  if (callSucceeded) {
    const char* text = reinterpret_cast<const char*>(nameBuffer.data());
    name.assign(text, strnlen(text, kColumnNameStored));
    type = sqlType;
    size = static_cast<long long>(columnSize);
    digits = decimalDigits;
    nullableCode = nullability;
  }
  return callSucceeded;
}

// Gives 0 when the column cannot be described.
long long DBStatement::ColumnSize(int index) {
  std::string name;
  int type = 0, digits = 0, nullableCode = 0;
  long long size = 0;
  DescribeColumn(index, name, type, size, digits, nullableCode);
  return size;
}

// Each piece holds up to 4095 bytes and a terminator, and the indicator gives the length still
// left before the call. A value of 10000 bytes takes three calls: indicators 10000 and 5905 mark
// cut pieces of 4095 bytes, and 1810 marks the last.
bool DBStatement::GetColumnData(int index, std::string& value, int& nullFlag) {
  value.clear();
  nullFlag = 0;
  // Read in pieces until the driver has delivered the whole text.
  std::array<char, 4096> piece{};
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement_.get(), static_cast<SQLUSMALLINT>(index + 1), SQL_C_CHAR,
                                    piece.data(), static_cast<SQLLEN>(piece.size()), &indicator);
    // After earlier pieces SQL_NO_DATA only ends the value; on the first call it is recorded as a
    // failure.
    if (rc == SQL_NO_DATA && !value.empty()) break;  // the previous piece was the last
    Record(rc);
    if (!callSucceeded) return false;
    if (indicator == SQL_NULL_DATA) {
      nullFlag = 1;
      value.clear();
      return true;
    }
    // A length equal to the buffer size is cut too, as the terminator takes one byte. SQL_NO_TOTAL
    // means the driver does not know the length, so the piece's terminator has to tell how much
    // arrived.
    const bool cut = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(piece.size());
    if (!cut) {
      value.append(piece.data(), static_cast<std::size_t>(indicator));
      break;
    }
    value.append(piece.data(), strnlen(piece.data(), piece.size() - 1));
  }
  // Replaces the SQL_SUCCESS_WITH_INFO that a cut piece leaves behind.
  Record(SQL_SUCCESS);
  return true;
}

bool DBStatement::GetRowData() {
  bool result = true;
  const int n = static_cast<int>(columns.size());
  for (int i = 0; i < n; ++i) {
    ColumnDescriptor& entry = columns[static_cast<std::size_t>(i)];
    const bool read = GetColumnData(i, entry.value, entry.nullFlag);
    if (!read && result) {  // one unreadable column fails the row; keep the first reason
      RecordDiagnostics(diagnostics, SQL_HANDLE_STMT, statement_.get());
      result = false;
    }
    // A value of blanks only becomes empty but keeps nullFlag 0, so it stays distinct from NULL.
    TrimTrailingBlanks(entry.value);
  }
  // Set from the whole row, because a good column read after a bad one has turned both flags back
  // to true.
  callSucceeded = succeeded = result;
  return result;
}

// Takes statementText as it stands, on a newly allocated handle, so parameters are bound after
// this call.
bool DBStatement::Prepare() {
  Record(statement_.Allocate(SQL_HANDLE_STMT, connectionHandle_));
  if (!callSucceeded) {
    succeeded = false;
    return false;
  }
  std::string copy = statementText;
  Record(SQLPrepare(statement_.get(), reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS));
  if (!callSucceeded) return Fail();
  return true;
}

// The driver keeps the addresses of the buffer and the indicator and reads them at SQLExecute.
// Between binding and execution 'columns' must therefore not be resized or reassigned. Numbers
// count from 1, column indexes from 0; an index out of range throws.
bool DBStatement::BindParameter(int number, std::size_t columnIndex) {
  ColumnDescriptor& entry = columns.at(columnIndex);
  entry.parameterBuffer.assign(TextCapacityForType(entry.sqlType, entry.columnSize, entry.decimalDigits), '\0');
  const SQLULEN size = entry.columnSize > 0 ? static_cast<SQLULEN>(entry.columnSize) : 1;
  Record(SQLBindParameter(statement_.get(), static_cast<SQLUSMALLINT>(number), SQL_PARAM_INPUT, SQL_C_CHAR,
                          static_cast<SQLSMALLINT>(entry.sqlType), size,
                          static_cast<SQLSMALLINT>(entry.decimalDigits), entry.parameterBuffer.data(),
                          static_cast<SQLLEN>(entry.parameterBuffer.size()), &entry.indicator));
  if (!callSucceeded) return Fail();
  return true;
}

bool DBStatement::ExecutePrepared() {
  for (ColumnDescriptor& entry : columns) {
    entry.indicator = entry.nullFlag == 1 ? SQL_NULL_DATA : SQL_NTS;
    if (entry.parameterBuffer.empty() || entry.nullFlag == 1) continue;
    // The terminator needs a byte: a VARCHAR of size 10 has a buffer of 10 * 4 + 1 = 41 bytes, so
    // 40 bytes fit and 41 are refused before anything is sent, with the column named in
    // oversizedColumn.
    if (entry.value.size() >= entry.parameterBuffer.size()) {
      oversizedColumn = entry.columnName;
      callSucceeded = succeeded = false;
      return false;
    }
    std::memcpy(entry.parameterBuffer.data(), entry.value.c_str(), entry.value.size() + 1);
  }
  Record(SQLExecute(statement_.get()));
  if (!callSucceeded && diagnostics.lastReturnCode != SQL_NO_DATA) return Fail();
  // SQL_NO_DATA here means that an UPDATE or DELETE touched no row. It returns false, but the
  // diagnostics are cleared rather than filled.
  if (!callSucceeded) {
    qex::ClearDiagnostics(diagnostics);
    return false;
  }
  return true;
}

int DBStatement::CopyValuesByName(const ColumnSet& other) {
  // All values start as NULL, so a column that 'other' lacks is sent as NULL and not with the
  // previous row's value.
  for (ColumnDescriptor& entry : columns) {
    entry.value.clear();
    entry.nullFlag = 1;
  }
  succeeded = true;
  for (ColumnDescriptor& entry : columns) {
    for (const ColumnDescriptor& source : other) {
      if (CompareNoCase(entry.columnName, source.columnName) != 0) continue;
      // Only bound columns have a limit. On a refusal the columns before this one already hold new
      // values, while this one and those after it stay NULL.
      if (!entry.parameterBuffer.empty() && source.nullFlag == 0 &&
          source.value.size() >= entry.parameterBuffer.size()) {
        oversizedColumn = entry.columnName;
        succeeded = false;
        return 0;
      }
      entry.value = source.value;
      entry.nullFlag = source.nullFlag;
      break;
    }
  }
  return 1;
}

// Returns 0 for a failed call as well as for a statement without a result set; callSucceeded tells
// which.
int DBStatement::ResultColumnCount() {
  SQLSMALLINT count = 0;
  Record(SQLNumResultCols(statement_.get(), &count));
  return callSucceeded ? count : 0;
}

int DBStatement::ParameterCount() {
  SQLSMALLINT count = 0;
  Record(SQLNumParams(statement_.get(), &count));
  return callSucceeded ? count : 0;
}

// Frees the handle but keeps 'columns', so the last row's values can still be read. 'succeeded' is
// unchanged, and callSucceeded ends up equal to it.
void DBStatement::ReleaseHandle() {
  const bool overall = succeeded;
  if (statement_) callSucceeded = OdbcSucceeded(statement_.Free());
  endOfData = false;
  firstRowPending = false;
  callSucceeded = overall;
}

bool DBStatement::Release() {
  if (statement_) Record(statement_.Free());
  // Cleared after the handle is freed, so the driver never holds addresses of buffers that are
  // gone.
  columns.clear();
  endOfData = false;
  firstRowPending = false;
  succeeded = callSucceeded;
  return succeeded;
}

// The qualifier is needed: inside the class the plain name finds this member, which takes no
// argument.
void DBStatement::ClearDiagnostics() { qex::ClearDiagnostics(diagnostics); }

}  // namespace qex
