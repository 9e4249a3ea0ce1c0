#include "dbms.h"

#include <initializer_list>

#include "compare_no_case.h"
#include "diagnostic_slots.h"

namespace qex {

std::string Dbms::ReconnectionString(const std::string&) const { return std::string(); }

// A driver's claim that it reads data from any row of a block cannot be
// checked for a product the toolkit does not know: one row per fetch.
Dbms::BlockReading Dbms::blockReading() const { return BlockReading::kOneRow; }

std::string Dbms::NextDay(const std::string& value, int) const { return value + " + 1"; }

bool Dbms::groupsLoads() const { return true; }

int Dbms::ParameterType(int sqlType) const { return sqlType; }

std::string Dbms::SessionTimeLimit(int) const { return std::string(); }

// The class is the first two characters: "22001" gives "22" and counts as refused, "08S01" gives
// "08" and does not.
bool Dbms::RefusedValues(const DiagnosticRecord& first) const {
  const std::string& state = first.sqlState;
  if (state.size() != 5) return false;
  const std::string type = state.substr(0, 2);
  return type == "21" || type == "22" || type == "23" || type == "27" || type == "44";
}

bool Dbms::LostConnection(const DiagnosticRecord& first) const {
  const std::string& state = first.sqlState;
  return state.rfind("08", 0) == 0 || state == "HYT00" || state == "HYT01";
}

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
  // The table holds functions, so only the matching product's function is called.
  for (const auto& entry : known) {
    if (EqualsNoCase(dbmsName, entry.name)) return entry.dbms();
  }
  return PlainOdbcDbms();
}

}  // namespace qex
