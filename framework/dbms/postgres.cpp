// PostgreSQL through psqlODBC: its SQL_GD_BLOCK claim holds (a value of any
// row of a block is read whole after SQLSetPos). Transient conflicts: a
// serialization failure (40001), a deadlock (40P01), a lock time-out (55P03).
#include <sql.h>
#include <sqlext.h>

#include "framework/dbms/dbms.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {
namespace {

class Postgres final : public Dbms {
 public:
  const char* name() const override { return "PostgreSQL"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }

  // psqlODBC's own connection attribute: the rows of each FETCH of a
  // cursor, read when a query is executed (UseDeclareFetch).
  static constexpr SQLINTEGER kFetchRows = 65541;

  long LimitFetchBlock(void* connectionHandle, long rows) const override {
    SQLINTEGER block = 0;
    if (!SQL_SUCCEEDED(SQLGetConnectAttr(connectionHandle, kFetchRows, &block, sizeof block, nullptr)) ||
        block <= rows) {
      return -1;
    }
    RestoreFetchBlock(connectionHandle, rows);
    return block;
  }
  void RestoreFetchBlock(void* connectionHandle, long rows) const override {
    SQLSetConnectAttr(connectionHandle, kFetchRows, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(rows)), 0);
  }

  bool TransientConflict(const DiagnosticRecord& first) const override {
    return first.sqlState == "40P01" || first.sqlState == "55P03" || Dbms::TransientConflict(first);
  }
};

}  // namespace

const Dbms& PostgresDbms() {
  static const Postgres postgres;
  return postgres;
}

}  // namespace qex
