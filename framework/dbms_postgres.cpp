// PostgreSQL through psqlODBC: its SQL_GD_BLOCK claim holds (a value of any
// row of a block is read whole after SQLSetPos), and date + 1 is the next day.
#include "dbms.h"

namespace qex {
namespace {

class Postgres final : public Dbms {
 public:
  const char* name() const override { return "PostgreSQL"; }
  BlockReading blockReading() const override { return BlockReading::kWhereDriverSays; }
};

}  // namespace

const Dbms& PostgresDbms() {
  static const Postgres postgres;
  return postgres;
}

}  // namespace qex
