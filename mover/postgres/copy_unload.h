// The unload through PostgreSQL's COPY: "COPY (SELECT * FROM s.t) TO STDOUT"
// on a libpq session beside the ODBC connection (libpq_session.h), each line
// turned into the values psqlODBC hands over for the same row, which the
// work file's writer then writes as on the ODBC path. Only the types whose
// texts are proven alike on both paths go this way, each in the forms
// proven (tested against the driver, value by value):
//   integers, numeric, float4 and float8, varchar, text, char(n): as they are;
//   bool: t and f become the driver's 1 and 0;
//   date and timestamp: years 1 to 9999 only (the driver changes the others:
//   infinity, BC dates, years past 9999);
//   timestamp with time zone: the same, the zone dropped as the driver drops it.
// Trailing blanks are dropped as the ODBC path drops them. A value in any
// other form, or a result without rows, sends the whole unload the ODBC way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/odbc/column_set.h"
#include "mover/postgres/libpq_session.h"
#include "mover/target/bulk_unload.h"
#include "mover/work_file/work_file.h"

namespace qex {

enum class CopyValueForm { kAsIs, kBool, kDate, kTimestamp, kTimestampWithZone };

// The form of each column of a result, by its PostgreSQL type ('oids') and
// the driver's description of it ('described'); false, with the column in
// 'why', for a type that is not proven alike. 'completedOdbcString' tells
// the driver's settings (a true as -1 is not the driver's form proven).
bool CopyValueForms(const std::vector<unsigned>& oids, const ColumnSet& described,
                    const std::string& completedOdbcString, std::vector<CopyValueForm>& forms, std::string& why);

// One line of COPY's text format (its line feed included) as the driver's
// values: decoded into 'storage', viewed by 'values'. False when a value is
// not in a proven form of its column (its index in 'column').
bool ReadCopyLine(std::string_view line, const std::vector<CopyValueForm>& forms, std::string& storage,
                  std::vector<ValueView>& values, std::size_t& column);

// The unload's rows through COPY on a libpq session of its own.
class CopyUnload final : public BulkUnload {
 public:
  const char* name() const override { return "COPY"; }
  // The server plans it and sends the columns' description, no row.
  std::string DescribingQuery(const std::string& selectText) const override { return selectText + " LIMIT 0"; }
  bool Prepare(DBConnection& source, const std::string& qualifiedName, const ColumnSet& described, int queryTimeout,
               std::string& why) override;
  bool Start(std::string& why) override;
  Row Next(std::vector<ValueView>& values, std::size_t& column) override;
  const DiagnosticSlots& diagnostics() const override { return session_.diagnostics(); }
  void Close() override { session_.Close(); }

 private:
  LibpqSession session_;
  std::string query_;  // the select of the table as the session names it
  std::vector<CopyValueForm> forms_;
  std::string storage_;  // the decoded values of the current row
};

}  // namespace qex
