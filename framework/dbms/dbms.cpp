#include "framework/dbms/dbms.h"

#include <sql.h>
#include <sqlext.h>

#include <initializer_list>

#include "framework/text/compare_no_case.h"
#include "framework/odbc/db_statement.h"
#include "framework/dbms/dbms_catalog.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {

std::string Dbms::ReconnectionString(const std::string&) const { return std::string(); }

// A driver's claim that it reads data from any row of a block cannot be
// checked for a product the toolkit does not know: one row per fetch.
Dbms::BlockReading Dbms::blockReading() const { return BlockReading::kOneRow; }

long Dbms::LimitFetchBlock(void*, long) const { return -1; }

void Dbms::RestoreFetchBlock(void*, long) const {}

bool Dbms::groupsLoads() const { return true; }

Dialect Dbms::dialect() const { return Dialect::kOther; }

bool Dbms::PlanStatementsAlike(DBConnection&) const { return false; }

bool Dbms::savepointPerStatement() const { return false; }

void Dbms::RefuseValuesThatDoNotFit(DBConnection&) const {}

int Dbms::ParameterType(int sqlType) const { return sqlType; }

std::string Dbms::SessionTimeLimit(int) const { return std::string(); }

std::vector<bool> Dbms::NominalSizes(DBConnection&, const DBStatement& named) const {
  std::vector<bool> nominal;
  for (const ColumnDescriptor& column : named.columns) {
    nominal.push_back(column.sqlType == SQL_LONGVARCHAR || column.sqlType == SQL_LONGVARBINARY ||
                      column.sqlType == SQL_WLONGVARCHAR);
  }
  return nominal;
}

std::vector<std::string> CatalogColumnTexts(DBConnection& connection, const std::string& query,
                                            const std::vector<std::string>& names, std::size_t columns) {
  DBStatement catalog(connection);
  catalog.blockFetch = false;
  std::vector<std::string> texts;
  if (!catalog.OpenQuery(query, names)) return texts;
  while (!catalog.columns.empty()) {
    texts.push_back(catalog.columns[0].nullFlag == 1 ? std::string() : catalog.columns[0].value);
    if (!catalog.FetchNext()) break;
  }
  if (!catalog.endOfData || texts.size() != columns) texts.clear();
  return texts;
}

std::vector<bool> FromCatalog(const std::vector<std::string>& declared, std::vector<bool> otherwise) {
  for (std::size_t i = 0; i < declared.size() && i < otherwise.size(); ++i) otherwise[i] = declared[i] == "nominal";
  return otherwise;
}

bool Dbms::RefusedValues(const DiagnosticRecord& first) const {
  const std::string& state = first.sqlState;
  if (state.size() != 5) return false;
  const std::string type = state.substr(0, 2);
  return type == "21" || type == "22" || type == "23" || type == "27" || type == "44";
}

short Dbms::Answer(short returnCode, short handleType, void* handle) const {
  if (returnCode != SQL_SUCCESS_WITH_INFO || handle == nullptr) return returnCode;
  return FailedWithInfo(handleType, handle) ? SQL_ERROR : returnCode;
}

bool Dbms::FailedWithInfo(short, void*) const { return false; }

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
  for (const auto& entry : known) {
    if (EqualsNoCase(dbmsName, entry.name)) return entry.dbms();
  }
  return PlainOdbcDbms();
}

}  // namespace qex
