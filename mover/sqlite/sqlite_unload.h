// The unload through libsqlite3 itself (sqlite_library.h): the table's rows
// read by a read-only connection of its own to the database file the
// driver's connection has open, each value turned into the text the SQLite3
// ODBC driver (0.9998) hands over as SQL_C_CHAR (or SQL_C_BINARY, for the
// binary types) for the same row. The driver keeps every value of a row as
// the text sqlite3_column_text gives (a BLOB as X'..' of upper-case
// hexadecimal digits, a text up to its first NUL byte) and converts none
// of them to character data whatever the column's declared type; the
// binary types it reads back from that X'..' form, or as the text's own
// bytes. So each value here is that text, trailing blanks dropped as the
// ODBC path drops them, or its bytes in hexadecimal for a binary column;
// integers are written by the toolkit, the decimal digits SQLite writes.
// Taken only where it is proven to read what the driver reads: the same
// library build, the same file, no attached database, no temporary object
// and no function, collation or module other than the driver's own; a text
// in a binary column in the X'..' form the driver decodes sends the unload
// the ODBC way.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/odbc/diagnostic_slots.h"
#include "mover/target/bulk_unload.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qex {

// The busy timeout the driver's connection string sets (Timeout=, in
// milliseconds), as the driver reads it: 100000 by default, and 1000000
// for a value under 1 or over 1000000.
int DriverBusyMilliseconds(const std::string& completedOdbcString);

class SqliteUnload final : public BulkUnload {
 public:
  SqliteUnload();
  ~SqliteUnload() override;
  const char* name() const override { return "libsqlite3"; }
  // The driver describes a select of no rows by the columns' declarations, as any.
  std::string DescribingQuery(const std::string& selectText) const override { return selectText + " LIMIT 0"; }
  bool Prepare(DBConnection& source, const std::string& qualifiedName, const ColumnSet& described, int queryTimeout,
               std::string& why) override;
  bool Start(std::string& why) override;
  Row Next(std::vector<ValueView>& values, std::size_t& column) override;
  const DiagnosticSlots& diagnostics() const override { return diagnostics_; }
  void Close() override;

 private:
  struct Closer {
    void operator()(sqlite3* connection) const;
    void operator()(sqlite3_stmt* statement) const;
  };
  bool Open(const std::string& file, std::string& why);
  // The rows of one of the connection's own queries, every value as text.
  bool OwnTexts(const std::string& sql, std::vector<std::vector<std::string>>& rows);
  // The next row, within the time limit of one step.
  int Step();
  // The driver's text (or hexadecimal bytes) of one value of the current row.
  Row Value(int column, ValueView& value);
  void RecordFailure(int code);
  static int OnProgress(void* self);
  static int OnBusy(void* self, int count);

  std::unique_ptr<sqlite3, Closer> connection_;
  std::unique_ptr<sqlite3_stmt, Closer> statement_;
  std::vector<bool> binary_;          // the column is read as bytes on the ODBC path
  std::vector<std::string> storage_;  // each column's text where it is not SQLite's own
  static constexpr std::size_t kDigitsRoom = 24;  // a 64-bit integer's digits and sign
  std::vector<std::array<char, kDigitsRoom>> digits_;  // each column's integer, where it is one
  int limitSeconds_ = 0;              // the run's QueryTimeout: 0, none
  int busyMilliseconds_ = 100000;
  std::chrono::steady_clock::time_point deadline_;  // of the step running
  std::chrono::steady_clock::time_point busySince_;
  bool timedOut_ = false;
  int firstStep_ = 0;  // the outcome of the step Prepare took, until Next gives it
  DiagnosticSlots diagnostics_;
};

}  // namespace qex
