// SQLite through the SQLite3 ODBC driver: it does not claim to read data
// from a block (SQL_GD_BLOCK), so its blocks are one row, and typeless
// columns hold values of any length whatever their declared size. The
// driver gives every failure the state HY000 and SQLite's primary result
// code as the native error: 19 is a constraint, 20 a value of the wrong
// type for the column (an INTEGER PRIMARY KEY), 18 a value too big.
#include "dbms.h"
#include "diagnostic_slots.h"

namespace qex {
namespace {

class Sqlite final : public Dbms {
 public:
  const char* name() const override { return "SQLite"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }
  bool RefusedValues(const DiagnosticRecord& first) const override {
    if (first.sqlState == "HY000") return first.nativeError == 18 || first.nativeError == 19 || first.nativeError == 20;
    return Dbms::RefusedValues(first);
  }
};

}  // namespace

const Dbms& SqliteDbms() {
  static const Sqlite sqlite;
  return sqlite;
}

}  // namespace qex
