#include "framework/dbms/dbms.h"

#include <sql.h>
#include <sqlext.h>

#include "framework/odbc/diagnostic_slots.h"
#include "framework/text/compare_no_case.h"
#include "framework/text/quoted_name.h"

namespace qex {

std::string Dbms::ReconnectionString(const std::string&) const { return std::string(); }

// A driver's claim that it reads data from any row of a block cannot be
// checked for a product the toolkit does not know: one row per fetch.
Dbms::BlockReading Dbms::blockReading() const { return BlockReading::kOneRow; }

long Dbms::LimitFetchBlock(void*, long) const { return -1; }

void Dbms::RestoreFetchBlock(void*, long) const {}

int Dbms::ParameterType(int sqlType) const { return sqlType; }

std::string Dbms::SessionTimeLimit(int) const { return std::string(); }

short Dbms::Answer(short returnCode, short handleType, void* handle) const {
  if (returnCode != SQL_SUCCESS_WITH_INFO || handle == nullptr) return returnCode;
  return FailedWithInfo(handleType, handle) ? SQL_ERROR : returnCode;
}

bool Dbms::FailedWithInfo(short, void*) const { return false; }

// Any product reads a regular identifier that its own list does not
// reserve; what it reserves is not known here.
bool Dbms::NeedsQuotes(std::string_view name) const { return !IsRegularIdentifier(name); }

bool Dbms::TransientConflict(const DiagnosticRecord& first) const { return first.sqlState == "40001"; }

namespace {

class PlainOdbc final : public Dbms {
 public:
  const char* name() const override { return "ODBC"; }
};

}  // namespace

const Dbms& PlainOdbcDbms() {
  static const PlainOdbc plain;
  return plain;
}

const Dbms& DbmsNamed(const std::string& dbmsName) {
  // MySQL servers speak MariaDB's dialect in every point that differs here.
  const struct {
    const char* name;
    const Dbms& (*dbms)();
  } known[] = {{"SQLite", SqliteDbms}, {"PostgreSQL", PostgresDbms}, {"MariaDB", MariaDbDbms}, {"MySQL", MariaDbDbms}};
  for (const auto& entry : known) {
    if (EqualsNoCase(dbmsName, entry.name)) return entry.dbms();
  }
  return PlainOdbcDbms();
}

}  // namespace qex
