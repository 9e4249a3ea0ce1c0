// PostgreSQL through psqlODBC: its SQL_GD_BLOCK claim holds (a value of any
// row of a block is read whole after SQLSetPos), and date + 1 is the next day.
// A server that shuts down ends its sessions with 57P01 to 57P03 (the
// answer to a statement that may have been committed is lost with them).
#include "dbms.h"
#include "diagnostic_slots.h"

namespace qex {
namespace {

class Postgres final : public Dbms {
 public:
  const char* name() const override { return "PostgreSQL"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }
  bool LostConnection(const DiagnosticRecord& first) const override {
    return first.sqlState == "57P01" || first.sqlState == "57P02" || first.sqlState == "57P03" ||
           Dbms::LostConnection(first);
  }
};

}  // namespace

const Dbms& PostgresDbms() {
  static const Postgres postgres;
  return postgres;
}

}  // namespace qex
