#include "framework/odbc/db_statement.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "framework/odbc/call_watchdog.h"
#include "framework/odbc/toolkit_diagnostics.h"
#include "framework/text/compare_no_case.h"
#include "framework/text/text_widths.h"

namespace qex {

static_assert(std::is_same_v<SQLLEN, long>, "indicators are stored as long");
static_assert(std::is_same_v<SQLULEN, unsigned long>, "rows fetched are kept as unsigned long");
static_assert(std::is_same_v<SQLUSMALLINT, unsigned short>, "row states are kept as unsigned short");

DBStatement::DBStatement(DBConnection& connection)
    : connection_(connection), connectionHandle_(connection.connectionHandle()) {}

DBStatement::~DBStatement() {
  Release();
  qex::ClearDiagnostics(diagnostics);
}

void DBStatement::Record(short returnCode) {
  returnCode = connection_.dbms().Answer(returnCode, SQL_HANDLE_STMT, statement_.get());
  diagnostics.lastReturnCode = returnCode;
  callSucceeded = OdbcSucceeded(returnCode);
  succeeded = callSucceeded;
}

bool DBStatement::Fail() {
  // A statement that could not be allocated has its diagnostics on the connection.
  if (statement_) {
    connection_.RecordFailure(diagnostics, SQL_HANDLE_STMT, statement_.get());
  } else {
    connection_.RecordFailure(diagnostics, SQL_HANDLE_DBC, connection_.connectionHandle());
  }
  succeeded = false;
  return false;
}

int DBStatement::BuildQualifiedName() {
  if (IsTableNaming(databaseKind)) qualifiedName = name().Qualified();
  succeeded = true;
  return 1;
}

const std::string& DBStatement::NameTable(const std::string& catalog, const std::string& schema,
                                          const std::string& table, TableNaming kind) {
  catalogName = catalog;
  schemaName = schema;
  tableName = table;
  databaseKind = kind;
  BuildQualifiedName();
  return qualifiedName;
}

bool DBStatement::AllocateAndExecute(const std::string& text, unsigned long limit,
                                     const std::vector<std::string>& textParameters) {
  Record(connection_.AllocateStatement(statement_));
  if (!callSucceeded) {
    succeeded = false;
    return false;
  }
  if (!textParameters.empty()) {
    boundTexts_ = textParameters;
    // A plain character type: a long one (text) compares with few others.
    if (!BindTexts(boundTexts_, SQL_VARCHAR)) return false;
  }
  long block = -1;
  if (limit > 0) {
    // A driver that cannot limit the rows just sends them all.
    SQLSetStmtAttr(statement_.get(), SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(limit)), 0);
    // One that reads through a cursor would read a whole block with the first row.
    block = connection_.dbms().LimitFetchBlock(connectionHandle_, static_cast<long>(limit));
  }
  std::string copy = text;
  {
    WatchedCall call(connection_.watchdog(), statement_.get());
    Record(SQLExecDirect(statement_.get(), reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS));
  }
  if (block > 0) connection_.dbms().RestoreFetchBlock(connectionHandle_, block);
  return callSucceeded;
}

bool DBStatement::ValidateTable() {
  BuildQualifiedName();
  statementText = "SELECT * FROM " + qualifiedName;
  // Only the description is wanted: a driver that reads a whole result
  // before the first fetch would otherwise hold the whole table.
  if (!AllocateAndExecute(statementText, 1)) return Fail();
  return DescribeColumns();
}

bool DBStatement::ExecuteAndTestColumns(const std::string& text) {
  if (!AllocateAndExecute(text)) return Fail();
  const int count = ResultColumnCount();
  if (count > 0) DescribeColumns();  // the columns' types stay known
  {
    WatchedCall call(connection_.watchdog(), nullptr);  // no cancel of a handle being freed
    statement_.Free();
  }
  succeeded = count != 0;
  return succeeded;
}

bool DBStatement::OpenQuery(const std::string& text, const std::vector<std::string>& textParameters) {
  endOfData = false;
  firstRowPending = true;
  UnbindResultColumns();
  queryLimit_ = rowLimit;
  rowsDelivered_ = 1;
  if (!AllocateAndExecute(text, rowLimit, textParameters)) return Fail();
  DescribeColumns();
  if (blockFetch) BindResultColumns();
  if (!FetchRowset()) return Fail();
  return rowsetSize_ > 0 ? LoadBoundRow(0) : GetRowData();
}

bool DBStatement::FetchNext() {
  firstRowPending = false;
  // A limited query ends at its limit, also where the driver would go on
  // reading through its cursor.
  if (queryLimit_ > 0 && rowsDelivered_ >= queryLimit_) {
    ClearDiagnostics();
    Record(SQL_NO_DATA);
    endOfData = true;
    return false;
  }
  ++rowsDelivered_;
  const bool inRowset = rowsetSize_ > 0 && rowInRowset_ + 1 < rowsFetched_;
  if (!inRowset && pendingFailure_) {
    // The rows before the failing one have been delivered: now the failure.
    pendingFailure_ = false;
    diagnostics = pendingDiagnostics_;
    callSucceeded = succeeded = false;
    endOfData = false;
    return false;
  }
  if (inRowset || FetchRowset()) {
    if (inRowset) ++rowInRowset_;
    succeeded = rowsetSize_ > 0 ? LoadBoundRow(rowInRowset_) : GetRowData();
    endOfData = false;
    return succeeded;
  }
  connection_.RecordFailure(diagnostics, SQL_HANDLE_STMT, statement_.get());
  succeeded = false;
  endOfData = diagnostics.lastReturnCode == SQL_NO_DATA;
  return false;
}


namespace {

// Rows per block where the driver can read a long value of any row of it.
constexpr std::size_t kRowsetRows = 256;
// Values longer than this are read whole from the driver instead.
constexpr std::size_t kLargestBoundValue = 1024;
// Where a driver cannot read a value again in a block, each buffer must hold
// its column's longest text: up to this width, in blocks of this many bytes.
constexpr std::size_t kWidestBoundValue = 128 * 1024;
constexpr std::size_t kBlockBytes = 4 * 1024 * 1024;

}  // namespace

void DBStatement::BindResultColumns() {
  SQLUINTEGER extensions = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(connectionHandle_, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr)) ||
      (extensions & SQL_GD_BOUND) == 0 || columns.empty()) {
    return;  // a long value could not be read past its bound buffer
  }
  // A value of any row in a block is only reachable where the driver reads
  // data from a block, as far as known of its product; where it cannot, a
  // block is one row unless every buffer holds its column's longest text.
  std::vector<std::size_t> capacities(columns.size());
  std::size_t rows = 1;
  valuesFitBuffers_ = false;
  switch (connection_.dbms().blockReading()) {
    case Dbms::BlockReading::kOneRow:
      break;
    case Dbms::BlockReading::kWhereDriverSays:
      if ((extensions & SQL_GD_BLOCK) != 0) rows = kRowsetRows;
      break;
    case Dbms::BlockReading::kWhereValuesFit: {
      std::size_t rowBytes = 0;
      valuesFitBuffers_ = true;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnDescriptor& entry = columns[c];
        capacities[c] = TextCapacityForType(entry.sqlType, entry.columnSize, entry.decimalDigits);
        if (capacities[c] > kWidestBoundValue) valuesFitBuffers_ = false;
        rowBytes += capacities[c];
      }
      if (valuesFitBuffers_) rows = std::max<std::size_t>(1, std::min(kRowsetRows, kBlockBytes / rowBytes));
      break;
    }
  }
  SQLHSTMT handle = statement_.get();
  rowStatus_.assign(rows, 0);
  if (!SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rows)), 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetched_, 0)) ||
      !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0))) {
    UnbindResultColumns();
    return;
  }
  bound_.resize(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const ColumnDescriptor& entry = columns[c];
    BoundColumn& column = bound_[c];
    column.capacity = valuesFitBuffers_ ? capacities[c]
                                        : std::min(TextCapacityForType(entry.sqlType, entry.columnSize,
                                                                       entry.decimalDigits),
                                                   kLargestBoundValue);
    column.buffer.assign(column.capacity * rows, '\0');
    column.indicators.assign(rows, 0);
    column.binary = IsBinaryType(entry.sqlType);
    const SQLSMALLINT valueType = column.binary ? SQL_C_BINARY : SQL_C_CHAR;
    if (!SQL_SUCCEEDED(SQLBindCol(handle, static_cast<SQLUSMALLINT>(c + 1), valueType, column.buffer.data(),
                                  static_cast<SQLLEN>(column.capacity), column.indicators.data()))) {
      UnbindResultColumns();
      return;
    }
  }
  rowsetSize_ = rows;
}

void DBStatement::UnbindResultColumns() {
  if (statement_ && !bound_.empty()) {
    SQLFreeStmt(statement_.get(), SQL_UNBIND);
    SQLSetStmtAttr(statement_.get(), SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), 0);
    SQLSetStmtAttr(statement_.get(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(statement_.get(), SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  }
  rowStatus_.clear();
  bound_.clear();
  rowInPlace_ = false;
  pendingFailure_ = false;
  rowsetSize_ = 0;
  rowsFetched_ = 0;
  rowInRowset_ = 0;
}

bool DBStatement::FetchRowset() {
  rowsFetched_ = 0;
  rowInRowset_ = 0;
  {
    WatchedCall call(connection_.watchdog(), statement_.get());
    Record(SQLFetchScroll(statement_.get(), SQL_FETCH_NEXT, 0));
  }
  if (callSucceeded && rowsetSize_ > 0 && rowsFetched_ == 0) Record(SQL_NO_DATA);
  if (!callSucceeded && diagnostics.lastReturnCode == SQL_ERROR && rowsetSize_ > 0) {
    // A block that fails part way still holds the rows before the failing
    // one: deliver them first, as a row-by-row fetch would have.
    std::size_t good = 0;
    while (good < rowsetSize_ && (rowStatus_[good] == SQL_ROW_SUCCESS || rowStatus_[good] == SQL_ROW_SUCCESS_WITH_INFO))
      ++good;
    if (good > 0) {
      connection_.RecordFailure(pendingDiagnostics_, SQL_HANDLE_STMT, statement_.get());
      pendingDiagnostics_.lastReturnCode = SQL_ERROR;
      pendingFailure_ = true;
      rowsFetched_ = good;
      Record(SQL_SUCCESS);
    }
  }
  return callSucceeded;
}

bool DBStatement::LoadBoundRow(std::size_t row) {
  rowInPlace_ = false;
  if (rowStatus_[row] == SQL_ROW_ERROR) {
    Record(SQL_ERROR);
    return Fail();
  }
  // Sizes and places read once: the stores below could otherwise be taken
  // to change them.
  const std::size_t n = columns.size();
  const bool inPlace = valuesInPlace;
  if (inPlace) rowValues_.resize(n);
  ColumnDescriptor* const entries = columns.data();
  const BoundColumn* const buffers = bound_.data();
  ValueView* const views = rowValues_.data();
  bool positioned = rowsetSize_ == 1;
  for (std::size_t c = 0; c < n; ++c) {
    ColumnDescriptor& entry = entries[c];
    const BoundColumn& column = buffers[c];
    const SQLLEN indicator = column.indicators[row];
    if (indicator == SQL_NULL_DATA) {
      entry.nullFlag = 1;
      entry.value.clear();
      if (inPlace) views[c] = {std::string_view(), true};
      continue;
    }
    // SQL_NO_TOTAL is negative: the length is not known.
    const bool known = indicator >= 0;
    const char* text = column.buffer.data() + row * column.capacity;
    if (column.binary && known && static_cast<std::size_t>(indicator) <= column.capacity) {
      entry.nullFlag = 0;
      entry.value.clear();
      AppendHex(entry.value, text, static_cast<std::size_t>(indicator));
      if (inPlace) views[c] = {entry.value, false};
      continue;
    }
    if (!column.binary && known && static_cast<std::size_t>(indicator) < column.capacity) {
      entry.nullFlag = 0;
      // Trailing blanks are dropped before the copy: one copy per value,
      // and none where the value stays in its buffer.
      std::size_t length = static_cast<std::size_t>(indicator);
      while (length > 0 && text[length - 1] == ' ') --length;
      if (inPlace) {
        views[c] = {std::string_view(text, length), false};
      } else {
        entry.value.assign(text, length);
      }
      continue;
    }
    // Longer than its buffer: read the value whole from the driver, which
    // cannot be done in a block whose buffers were to hold every value.
    if (!positioned && valuesFitBuffers_) {
      Record(SQL_ERROR);
      qex::ClearDiagnostics(diagnostics);
      diagnostics.records.push_back({"HY000", 0, kValueTooLongInBlockText});
      succeeded = false;
      return false;
    }
    if (!positioned) {
      WatchedCall call(connection_.watchdog(), statement_.get());
      Record(SQLSetPos(statement_.get(), static_cast<SQLSETPOSIROW>(row + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE));
      if (!callSucceeded) return Fail();
      positioned = true;
    }
    if (!GetColumnData(static_cast<int>(c), entry.value, entry.nullFlag)) return Fail();
    TrimTrailingBlanks(entry.value);
    if (inPlace) views[c] = {entry.value, entry.nullFlag == 1};
  }
  rowInPlace_ = inPlace;
  callSucceeded = succeeded = true;
  return true;
}

const std::vector<ValueView>& DBStatement::CurrentValues() {
  if (!rowInPlace_) {
    rowValues_.resize(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c) rowValues_[c] = {columns[c].value, columns[c].nullFlag == 1};
  }
  return rowValues_;
}

bool DBStatement::DescribeColumns() {
  const int n = ResultColumnCount();
  columns.assign(static_cast<std::size_t>(n), ColumnDescriptor{});
  succeeded = callSucceeded;
  for (int i = 0; i < n; ++i) {
    ColumnDescriptor& entry = columns[static_cast<std::size_t>(i)];
    DescribeColumn(i, entry.columnName, entry.sqlType, entry.columnSize, entry.decimalDigits, entry.nullable);
    entry.columnCount = n;
    entry.keyFlag = IsKeyColumnName(entry.columnName) ? 1 : 0;
    entry.quotedName = connection_.ColumnNameInStatements(entry.columnName);
    // Room for usual values only: a long type's size (a gigabyte or more)
    // is no value's length, and values grow as they are read.
    constexpr std::size_t kValueReserveLimit = 4096;
    const std::size_t reserve = static_cast<std::size_t>(entry.columnSize > 0 ? entry.columnSize : 0) + 4;
    entry.value.reserve(std::min(reserve, kValueReserveLimit));
  }
  return succeeded;
}

bool DBStatement::DescribeColumn(int index, std::string& name, int& type, long long& size, int& digits,
                                 int& nullableCode) {
  type = 0;
  size = 0;
  digits = 0;
  nullableCode = 0;
  // Room for the longest name carried in any encoding; a longer name is
  // described again whole, so that the refusal can quote it.
  std::vector<SQLCHAR> nameBuffer(4 * kColumnNameWidth + 1);
  SQLSMALLINT nameLength = 0, sqlType = 0, decimalDigits = 0, nullability = 0;
  SQLULEN columnSize = 0;
  WatchedCall call(connection_.watchdog(), statement_.get());
  const auto describe = [&] {
    Record(SQLDescribeCol(statement_.get(), static_cast<SQLUSMALLINT>(index + 1), nameBuffer.data(),
                          static_cast<SQLSMALLINT>(nameBuffer.size()), &nameLength, &sqlType, &columnSize,
                          &decimalDigits, &nullability));
  };
  describe();
  if (callSucceeded && nameLength >= static_cast<SQLSMALLINT>(nameBuffer.size())) {
    nameBuffer.assign(static_cast<std::size_t>(nameLength) + 1, 0);
    describe();
  }
  if (callSucceeded) {
    const char* text = reinterpret_cast<const char*>(nameBuffer.data());
    name.assign(text, strnlen(text, nameBuffer.size() - 1));
    type = sqlType;
    size = static_cast<long long>(columnSize);
    digits = decimalDigits;
    nullableCode = nullability;
  }
  return callSucceeded;
}

long long DBStatement::RowCount() {
  SQLLEN rows = -1;
  if (!SQL_SUCCEEDED(SQLRowCount(statement_.get(), &rows))) return -1;
  return rows;
}

std::string DBStatement::ColumnTypeName(int index) {
  std::array<SQLCHAR, 256> name{};
  SQLSMALLINT length = 0;
  WatchedCall call(connection_.watchdog(), statement_.get());
  if (!SQL_SUCCEEDED(SQLColAttribute(statement_.get(), static_cast<SQLUSMALLINT>(index + 1), SQL_DESC_TYPE_NAME,
                                     name.data(), static_cast<SQLSMALLINT>(name.size()), &length, nullptr))) {
    return std::string();
  }
  const char* text = reinterpret_cast<const char*>(name.data());
  return std::string(text, strnlen(text, name.size() - 1));
}

long long DBStatement::ColumnSize(int index) {
  std::string name;
  int type = 0, digits = 0, nullableCode = 0;
  long long size = 0;
  DescribeColumn(index, name, type, size, digits, nullableCode);
  return size;
}

bool DBStatement::GetColumnData(int index, std::string& value, int& nullFlag) {
  if (index >= 0 && static_cast<std::size_t>(index) < columns.size() &&
      IsBinaryType(columns[static_cast<std::size_t>(index)].sqlType)) {
    return GetBinaryData(index, value, nullFlag);
  }
  value.clear();
  nullFlag = 0;
  // Read in pieces until the driver has delivered the whole text.
  std::array<char, 4096> piece{};
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc;
    {
      WatchedCall call(connection_.watchdog(), statement_.get());
      rc = SQLGetData(statement_.get(), static_cast<SQLUSMALLINT>(index + 1), SQL_C_CHAR, piece.data(),
                      static_cast<SQLLEN>(piece.size()), &indicator);
    }
    if (rc == SQL_NO_DATA && !value.empty()) break;  // the previous piece was the last
    Record(rc);
    if (!callSucceeded) return false;
    if (indicator == SQL_NULL_DATA) {
      nullFlag = 1;
      value.clear();
      return true;
    }
    const bool cut = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(piece.size());
    if (!cut) {
      value.append(piece.data(), static_cast<std::size_t>(indicator));
      break;
    }
    value.append(piece.data(), strnlen(piece.data(), piece.size() - 1));
  }
  Record(SQL_SUCCESS);
  return true;
}

bool DBStatement::GetBinaryData(int index, std::string& value, int& nullFlag) {
  value.clear();
  nullFlag = 0;
  std::array<char, 4096> piece{};
  bool read = false;
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(statement_.get(), static_cast<SQLUSMALLINT>(index + 1), SQL_C_BINARY,
                                    piece.data(), static_cast<SQLLEN>(piece.size()), &indicator);
    if (rc == SQL_NO_DATA && read) break;  // the previous piece was the last
    Record(rc);
    if (!callSucceeded) return false;
    read = true;
    if (indicator == SQL_NULL_DATA) {
      nullFlag = 1;
      value.clear();
      return true;
    }
    // A piece with more to come fills the buffer (no terminator for bytes).
    const bool more = rc == SQL_SUCCESS_WITH_INFO &&
                      (indicator == SQL_NO_TOTAL || indicator > static_cast<SQLLEN>(piece.size()));
    const std::size_t length = more || indicator < 0 ? piece.size()
                                                     : std::min(static_cast<std::size_t>(indicator), piece.size());
    AppendHex(value, piece.data(), length);
    if (!more) break;
  }
  Record(SQL_SUCCESS);
  return true;
}

bool DBStatement::GetRowData() {
  rowInPlace_ = false;
  bool result = true;
  const int n = static_cast<int>(columns.size());
  for (int i = 0; i < n; ++i) {
    ColumnDescriptor& entry = columns[static_cast<std::size_t>(i)];
    const bool read = GetColumnData(i, entry.value, entry.nullFlag);
    if (!read && result) {  // one unreadable column fails the row; keep the first reason
      connection_.RecordFailure(diagnostics, SQL_HANDLE_STMT, statement_.get());
      result = false;
    }
    TrimTrailingBlanks(entry.value);
  }
  callSucceeded = succeeded = result;
  return result;
}

bool DBStatement::Prepare() {
  Record(connection_.AllocateStatement(statement_));
  if (!callSucceeded) return Fail();
  preparedUpdateOrDelete_ = IsUpdateOrDelete(statementText);
  std::string copy = statementText;
  WatchedCall call(connection_.watchdog(), statement_.get());
  Record(SQLPrepare(statement_.get(), reinterpret_cast<SQLCHAR*>(copy.data()), SQL_NTS));
  if (!callSucceeded) return Fail();
  return true;
}

bool DBStatement::BindParameter(int number, std::size_t columnIndex) {
  ColumnDescriptor& entry = columns.at(columnIndex);
  entry.parameterNumber = number;
  // The buffer starts at the size of usual values and grows to a longer
  // value the entry takes: a long type's capacity (gigabytes on some data
  // sources) is no value's length, whether or not its size is nominal.
  constexpr std::size_t kStartingBuffer = 4096;
  entry.parameterBuffer.assign(std::min(ParameterCapacity(entry), kStartingBuffer), '\0');
  return BindEntry(entry);
}

bool DBStatement::BindEntry(ColumnDescriptor& entry) {
  // Character data, where the product takes it, is as long as the buffer.
  const int type = connection_.dbms().ParameterType(entry.sqlType);
  const bool asText = type != entry.sqlType;
  SQLULEN size = asText ? entry.parameterBuffer.size() - 1
                        : (entry.columnSize > 0 ? static_cast<SQLULEN>(entry.columnSize) : 1);
  // A nominal size must not make a driver cut what the buffer now holds.
  if (entry.sizeIsNominal) size = std::max<SQLULEN>(size, entry.parameterBuffer.size());
  Record(SQLBindParameter(statement_.get(), static_cast<SQLUSMALLINT>(entry.parameterNumber), SQL_PARAM_INPUT,
                          IsBinaryType(entry.sqlType) ? SQL_C_BINARY : SQL_C_CHAR, static_cast<SQLSMALLINT>(type),
                          size, static_cast<SQLSMALLINT>(asText ? 0 : entry.decimalDigits),
                          entry.parameterBuffer.data(),
                          static_cast<SQLLEN>(entry.parameterBuffer.size()), &entry.indicator));
  if (!callSucceeded) return Fail();
  return true;
}

int DBStatement::FillParameter(ColumnDescriptor& entry) {
  if (FitParameter(entry, entry.value) != ValueFit::kFits) return 0;
  const bool binary = IsBinaryType(entry.sqlType);
  const std::size_t needed = binary ? entry.value.size() / 2 : entry.value.size() + 1;
  if (needed > entry.parameterBuffer.size()) {
    // A value longer than the buffer so far: a larger buffer, bound anew.
    constexpr std::size_t kGrowthStep = 4096;
    entry.parameterBuffer.assign((needed + kGrowthStep - 1) / kGrowthStep * kGrowthStep, '\0');
    if (!BindEntry(entry)) return -1;
  }
  if (binary) {
    std::size_t length = 0;
    DecodeHex(entry.value, entry.parameterBuffer, length);
    entry.indicator = static_cast<SQLLEN>(length);
    // Bound anew for every value: the SQLite driver keeps the length of the
    // first execution's bytes for the later ones of a binding.
    if (!BindEntry(entry)) return -1;
  } else {
    std::memcpy(entry.parameterBuffer.data(), entry.value.c_str(), entry.value.size() + 1);
  }
  return 1;
}

bool DBStatement::ExecutePrepared() {
  for (ColumnDescriptor& entry : columns) {
    entry.indicator = entry.nullFlag == 1 ? SQL_NULL_DATA : SQL_NTS;
    if (entry.parameterBuffer.empty() || entry.nullFlag == 1) continue;
    const int filled = FillParameter(entry);
    if (filled < 0) return false;
    if (filled == 0) {
      oversizedColumn = entry.columnName;
      callSucceeded = succeeded = false;
      return false;
    }
  }
  {
    WatchedCall call(connection_.watchdog(), statement_.get());
    Record(SQLExecute(statement_.get()));
    // A row found is the query's success; none answers no data, as an
    // update that finds no row does.
    if (callSucceeded && rowQuery) Record(SQLFetch(statement_.get()));
  }
  if (rowQuery) {
    // The cursor is closed either way, once the diagnostics are read.
    const bool failed = !callSucceeded && diagnostics.lastReturnCode != SQL_NO_DATA;
    if (failed) Fail();
    SQLFreeStmt(statement_.get(), SQL_CLOSE);
    if (failed) return false;
  }
  if (!callSucceeded && diagnostics.lastReturnCode != SQL_NO_DATA) return Fail();
  // Some drivers answer an update or delete that touched no row with success
  // and a row count of 0 instead of no data: both mean no data here.
  if (callSucceeded && preparedUpdateOrDelete_ && RowCount() == 0) Record(SQL_NO_DATA);
  if (!callSucceeded) {
    qex::ClearDiagnostics(diagnostics);
    return false;
  }
  return true;
}

bool DBStatement::BindTexts(const std::vector<std::string>& texts, short sqlType) {
  textLengths_.resize(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    textLengths_[i] = static_cast<SQLLEN>(texts[i].size());
    const SQLULEN size = texts[i].empty() ? 1 : texts[i].size();
    Record(SQLBindParameter(statement_.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                            sqlType, size, 0, const_cast<char*>(texts[i].data()), textLengths_[i],
                            &textLengths_[i]));
    if (!callSucceeded) return false;
  }
  return true;
}

bool DBStatement::ExecuteWithTexts(const std::vector<std::string>& texts) {
  if (!BindTexts(texts, SQL_LONGVARCHAR)) return Fail();
  {
    WatchedCall call(connection_.watchdog(), statement_.get());
    Record(SQLExecute(statement_.get()));
  }
  if (!callSucceeded && diagnostics.lastReturnCode != SQL_NO_DATA) return Fail();
  return callSucceeded;
}

bool DBStatement::ExecuteWithTextsForRow(const std::vector<std::string>& texts, std::vector<std::string>& row) {
  row.clear();
  if (!ExecuteWithTexts(texts)) return false;
  SQLSMALLINT count = 0;
  {
    WatchedCall call(connection_.watchdog(), statement_.get());
    Record(SQLNumResultCols(statement_.get(), &count));
    if (callSucceeded && count > 0) Record(SQLFetch(statement_.get()));
  }
  bool read = callSucceeded && count > 0;
  if (!read && diagnostics.lastReturnCode != SQL_NO_DATA) Fail();
  for (SQLSMALLINT c = 0; read && c < count; ++c) {
    std::string value;
    int nullFlag = 0;
    read = GetColumnData(c, value, nullFlag);
    if (!read) Fail();
    row.push_back(std::move(value));
  }
  SQLFreeStmt(statement_.get(), SQL_CLOSE);
  if (!read) row.clear();
  return read;
}

bool DBStatement::ExecuteWithTextsSumming(const std::vector<std::string>& texts, long long& rows, long long& sum) {
  rows = 0;
  sum = 0;
  if (!ExecuteWithTexts(texts)) return false;
  constexpr SQLULEN kBlock = 1024;
  std::vector<SQLBIGINT> values(kBlock);
  std::vector<SQLLEN> indicators(kBlock);
  SQLULEN fetched = 0;
  SQLHSTMT handle = statement_.get();
  bool read = SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(kBlock), 0)) &&
              SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0)) &&
              SQL_SUCCEEDED(SQLBindCol(handle, 1, SQL_C_SBIGINT, values.data(), 0, indicators.data()));
  while (read) {
    SQLRETURN rc;
    {
      WatchedCall call(connection_.watchdog(), handle);
      rc = SQLFetchScroll(handle, SQL_FETCH_NEXT, 0);
    }
    if (rc == SQL_NO_DATA) break;
    Record(rc);
    read = callSucceeded;
    for (SQLULEN r = 0; read && r < fetched; ++r) {
      if (indicators[r] == SQL_NULL_DATA) read = false;
      sum += values[r];
    }
    rows += static_cast<long long>(fetched);
  }
  if (!read && !callSucceeded) Fail();
  SQLFreeStmt(handle, SQL_CLOSE);
  SQLFreeStmt(handle, SQL_UNBIND);
  SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(1)), 0);
  SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
  return read;
}

int DBStatement::CopyValuesByName(const ColumnSet& other) {
  for (ColumnDescriptor& entry : columns) {
    entry.value.clear();
    entry.nullFlag = 1;
  }
  succeeded = true;
  for (ColumnDescriptor& entry : columns) {
    for (const ColumnDescriptor& source : other) {
      if (CompareNoCase(entry.columnName, source.columnName) != 0) continue;
      entry.value = source.value;
      entry.nullFlag = source.nullFlag;
      if (source.nullFlag == 0 && FitParameter(entry, entry.value) != ValueFit::kFits) {
        oversizedColumn = entry.columnName;  // the value stays, for the report
        succeeded = false;
        return 0;
      }
      break;
    }
  }
  return 1;
}

int DBStatement::ResultColumnCount() {
  // A block that failed part way leaves the driver's handle in its failed
  // state, while the described result still stands for the rows delivered.
  if (pendingFailure_) {
    callSucceeded = succeeded = true;
    return static_cast<int>(columns.size());
  }
  SQLSMALLINT count = 0;
  WatchedCall call(connection_.watchdog(), statement_.get());
  Record(SQLNumResultCols(statement_.get(), &count));
  return callSucceeded ? count : 0;
}

int DBStatement::ParameterCount() {
  SQLSMALLINT count = 0;
  WatchedCall call(connection_.watchdog(), statement_.get());
  Record(SQLNumParams(statement_.get(), &count));
  return callSucceeded ? count : 0;
}

void DBStatement::ReleaseHandle() {
  UnbindResultColumns();
  const bool overall = succeeded;
  if (statement_) {
    // Closing a server-side cursor talks to the server.
    WatchedCall call(connection_.watchdog(), nullptr);  // no cancel of a handle being freed
    callSucceeded = OdbcSucceeded(statement_.Free());
  }
  endOfData = false;
  firstRowPending = false;
  callSucceeded = overall;
}

bool DBStatement::Release() {
  UnbindResultColumns();
  if (statement_) {
    WatchedCall call(connection_.watchdog(), nullptr);  // no cancel of a handle being freed
    Record(statement_.Free());
  }
  columns.clear();
  endOfData = false;
  firstRowPending = false;
  queryLimit_ = 0;
  succeeded = callSucceeded;
  return succeeded;
}

void DBStatement::ClearDiagnostics() { qex::ClearDiagnostics(diagnostics); }

}  // namespace qex
