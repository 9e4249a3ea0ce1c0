// One ODBC statement on a DBConnection, with the ColumnSet of its result or
// parameters and the outcome of its last call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/diagnostic_slots.h"
#include "framework/odbc/odbc_handle.h"
#include "framework/odbc/table_name.h"

namespace qex {

class DBStatement {
 public:
  explicit DBStatement(DBConnection& connection);
  ~DBStatement();
  DBStatement(const DBStatement&) = delete;
  DBStatement& operator=(const DBStatement&) = delete;

  // Qualified name from catalog, schema and table by the form of the name
  // (a value that is none of the forms leaves it as it was).
  int BuildQualifiedName();
  // Sets the table's names and the form of its name and builds the qualified name.
  const std::string& NameTable(const std::string& catalog, const std::string& schema, const std::string& table,
                               TableNaming kind);
  // The table's name as its parts and form give it.
  TableName name() const { return {databaseKind, catalogName, schemaName, tableName}; }
  // "SELECT * FROM " + qualified name; describes the result, leaves it open.
  bool ValidateTable();
  // Runs a statement; 1 when its result has at least one column, which are
  // then described in 'columns'.
  bool ExecuteAndTestColumns(const std::string& text);
  // Runs a query, describes it and reads the first row. A query without rows
  // fails with last return code 100 and no diagnostics. The texts are bound
  // in order to the query's "?" markers.
  bool OpenQuery(const std::string& text, const std::vector<std::string>& textParameters = {});
  // Reads the next row; at the end returns 0 with endOfData set.
  bool FetchNext();
  bool DescribeColumns();
  bool GetRowData();
  // Reads one column of the current row whole, however long its text; a
  // binary column as hexadecimal text of its bytes.
  bool GetColumnData(int index, std::string& value, int& nullFlag);

  // Prepares statementText for repeated execution with bound parameters.
  bool Prepare();
  // Binds parameter marker 'number' (from 1) to an entry of the column set:
  // the entry gets a buffer for its text (the bytes, for a binary column),
  // which grows to each longer value it takes (FitParameter).
  bool BindParameter(int number, std::size_t columnIndex);
  // Copies each bound entry's value into its buffer (a binary column's
  // hexadecimal text as its bytes), refreshes the indicators from the null
  // flags and executes. A value the entry cannot take (FitParameter) fails
  // without execution (oversizedColumn names it). A row query succeeds
  // when it finds a row and answers no data (100) when it finds none.
  bool ExecutePrepared();
  // Executes the prepared statement with each text bound whole to the
  // marker of its position (long text, never cut).
  bool ExecuteWithTexts(const std::vector<std::string>& texts);
  // As ExecuteWithTexts, for a statement whose result is one row: reads
  // that row's values as texts (NULL as the empty text) into 'row', then
  // closes the result. False when the execution fails or no row comes.
  bool ExecuteWithTextsForRow(const std::vector<std::string>& texts, std::vector<std::string>& row);
  // As ExecuteWithTexts, for a statement whose result is one column of
  // whole numbers (as an INSERT ... RETURNING gives it): reads them in
  // blocks of rows, and tells how many rows came and the sum of the values.
  bool ExecuteWithTextsSumming(const std::vector<std::string>& texts, long long& rows, long long& sum);
  // Fills this set's values from another set by column name; entries without
  // a counterpart become NULL. Fails when a value does not fit the buffer of
  // a bound entry (oversizedColumn names it); nothing is cut.
  int CopyValuesByName(const ColumnSet& other);

  // Rows changed by the last execution (-1 when the driver cannot say).
  long long RowCount();
  // The data source's own name of a described result column's type.
  std::string ColumnTypeName(int index);
  int ResultColumnCount();
  int ParameterCount();
  bool DescribeColumn(int index, std::string& name, int& type, long long& size, int& digits, int& nullableCode);
  long long ColumnSize(int index);
  void ReleaseHandle();
  bool Release();
  void ClearDiagnostics();

  std::int16_t& lastReturnCode() { return diagnostics.lastReturnCode; }

  bool callSucceeded = true;
  bool succeeded = true;
  std::string catalogName;
  std::string schemaName;
  std::string tableName;
  std::string qualifiedName;
  TableNaming databaseKind = TableNaming::kCatalogSchemaTable;
  ColumnSet columns;
  DiagnosticSlots diagnostics;
  bool endOfData = false;
  bool firstRowPending = false;
  std::string statementText;
  std::string oversizedColumn;  // set when a value did not fit its bound buffer
  // The prepared text is a query whose rows only say whether one exists.
  bool rowQuery = false;
  // Fetch rows in blocks into bound buffers where the driver allows it (the
  // values and results are those of reading column by column).
  bool blockFetch = true;
  // Rows the data source need send for the next OpenQuery (0: all of
  // them), for queries that only test a table.
  unsigned long rowLimit = 0;
  // Rows per fetch of the open query: 0 when values are read column by column.
  std::size_t boundRowset() const { return rowsetSize_; }
  // Set before OpenQuery: a row fetched in a block leaves each value that
  // its bound buffer holds where it lies, for CurrentValues, instead of
  // copying it into 'columns' (whose values are then not the row's).
  bool valuesInPlace = false;
  // The current row's values (trailing blanks dropped as in 'columns'),
  // valid until the next fetch.
  const std::vector<ValueView>& CurrentValues();

 private:
  void Record(short returnCode);
  // Runs a text on a new handle; 'limit' rows at most (0: all).
  bool AllocateAndExecute(const std::string& text, unsigned long limit = 0,
                          const std::vector<std::string>& textParameters = {});
  bool BindTexts(const std::vector<std::string>& texts, short sqlType);
  bool Fail();
  bool GetBinaryData(int index, std::string& value, int& nullFlag);
  // Binds an entry's buffer to its marker again (after it grew).
  bool BindEntry(ColumnDescriptor& entry);
  // The entry's value into its buffer: 1, or 0 when the entry cannot take
  // it, or -1 when a larger buffer could not be bound.
  int FillParameter(ColumnDescriptor& entry);
  // Block fetching: bound buffers for a rowset of rows, set up after a query
  // was described; the row-at-a-time path stays when anything is missing.
  void BindResultColumns();
  void UnbindResultColumns();
  bool FetchRowset();
  bool LoadBoundRow(std::size_t row);

  struct BoundColumn {
    std::size_t capacity = 0;
    bool binary = false;  // read as bytes, given as their hexadecimal text
    std::vector<char> buffer;  // rowsetSize_ values of capacity bytes
    std::vector<long> indicators;
  };
  std::vector<BoundColumn> bound_;
  std::size_t rowsetSize_ = 0;  // 0: values are read column by column
  unsigned long rowsFetched_ = 0;
  std::vector<unsigned short> rowStatus_;
  bool pendingFailure_ = false;  // the block failed after the rows it delivered
  DiagnosticSlots pendingDiagnostics_;
  std::size_t rowInRowset_ = 0;
  bool valuesFitBuffers_ = false;  // the buffers hold every value: no value is read again
  std::vector<ValueView> rowValues_;
  bool rowInPlace_ = false;  // rowValues_ views the current row

  unsigned long queryLimit_ = 0;  // the open query's rowLimit
  unsigned long rowsDelivered_ = 0;
  std::vector<std::string> boundTexts_;  // the texts OpenQuery binds, while its result is open
  std::vector<long> textLengths_;  // the lengths of the texts bound
  bool preparedUpdateOrDelete_ = false;
  DBConnection& connection_;
  void* connectionHandle_;
  OdbcHandle statement_;
};

}  // namespace qex
