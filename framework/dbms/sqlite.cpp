// SQLite through the SQLite3 ODBC driver: it does not claim to read data
// from a block (SQL_GD_BLOCK), so its blocks are one row.
#include "framework/dbms/dbms.h"

namespace qex {
namespace {

class Sqlite final : public Dbms {
 public:
  const char* name() const override { return "SQLite"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }
};

}  // namespace

const Dbms& SqliteDbms() {
  static const Sqlite sqlite;
  return sqlite;
}

}  // namespace qex
