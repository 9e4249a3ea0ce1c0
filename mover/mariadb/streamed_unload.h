// The unload through libmariadb on a session of its own beside the ODBC
// connection (libmariadb_session.h): "SELECT * FROM t" read with
// mysql_use_result, so that each row is read as the server sends it and
// none is kept (MariaDB Connector/ODBC 3.1.15 stores every result whole on
// the client; its streaming option came with 3.1.17). The text protocol's
// values become those the driver hands over for the same row, which the
// work file's writer then writes as on the ODBC path. Only the types whose
// values are proven alike on both paths go this way (tested against the
// driver, value by value):
//   integers (ZEROFILL too), DECIMAL, FLOAT, DOUBLE, DATE, DATETIME,
//   TIMESTAMP, TIME, YEAR, CHAR, VARCHAR, the TEXT types, ENUM, SET and JSON
//   (MariaDB's, a text): as they are, trailing blanks dropped as the ODBC
//   path drops them; BINARY, VARBINARY, the BLOB types and BIT: their bytes,
//   as the hexadecimal text of the ODBC path's binary values (BIT(1), which
//   the driver describes as SQL_BIT, as its byte).
// A column of any other type (spatial types, MySQL's JSON, an expression's
// long text) sends the whole unload the ODBC way.
// A failure while the rows come is, as on the ODBC path (whose driver reads
// every row when it executes the select), a failure of the select.
#pragma once

#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "mover/mariadb/libmariadb_session.h"
#include "mover/target/bulk_unload.h"

struct st_mysql_res;
struct st_mysql_field;

namespace qex {

// How a column's text from the server becomes the driver's value.
enum class StreamedValueForm {
  kText,   // as it is, trailing blanks dropped as the ODBC path drops them
  kBytes,  // a binary value's bytes, as the hexadecimal text the ODBC path writes
};

// The form of each column of a result, by the server's description of it
// ('fields') and the driver's ('described'); false, with the column in
// 'why', for a type that is not proven alike.
bool StreamedValueForms(const st_mysql_field* fields, unsigned fieldCount, const ColumnSet& described,
                        std::vector<StreamedValueForm>& forms, std::string& why);

// The unload's rows read one by one from a libmariadb session of its own.
class StreamedUnload final : public BulkUnload {
 public:
  ~StreamedUnload() override;
  const char* name() const override { return "LIBMARIADB"; }
  // The server describes a select of no rows as it describes any.
  std::string DescribingQuery(const std::string& selectText) const override { return selectText + " LIMIT 0"; }
  bool Prepare(DBConnection& source, const std::string& qualifiedName, const ColumnSet& described, int queryTimeout,
               std::string& why) override;
  bool Start(std::string& why) override;
  Row Next(std::vector<ValueView>& values, std::size_t& column) override;
  // The driver executes a select by reading all its rows.
  bool odbcReadsResultsWhole() const override { return true; }
  const DiagnosticSlots& diagnostics() const override { return session_.diagnostics(); }
  void Close() override;

 private:
  void FreeResult();

  LibmariadbSession session_;
  std::string query_;
  std::vector<StreamedValueForm> forms_;
  st_mysql_res* result_ = nullptr;
  bool ended_ = false;   // every row read
  std::string storage_;  // the current row's binary values as text
};

}  // namespace qex
