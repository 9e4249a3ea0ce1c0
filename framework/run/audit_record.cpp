/*
 * Writes one audit row per call over a connection opened and closed inside that call. The totals
 * are checked first, because they become part of the SQL text while the names travel as bound
 * values. The insert then repeats as long as it fails with a transient conflict and the record
 * still allows a retry, and the outcome is left in the same record the input came from.
 */
#include "framework/run/audit_record.h"

#include <cctype>

#include "framework/odbc/db_connection.h"
#include "framework/run/conflict_retries.h"
#include "framework/text/leading_text.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

// The totals are spliced into the statement as numbers, so they must be one:
// an optional sign, digits, at most one decimal point.
bool IsDecimalNumber(const std::string& text, std::size_t width) {
  // The width limit counts the sign and the point as well as the digits.
  if (text.empty() || text.size() > width) return false;
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // A sign or a point alone is no number: "-." passes the loop but is refused here, while "5." and
  // ".5" are accepted.
  return digits;
}

}  // namespace

int WriteAudit(AuditRecord& record) {
  record.result = 0;
  record.connected = false;
  record.tries = 0;
  ClearDiagnostics(record.diagnostics);
  // A refused total returns before any connection is made, so the caller finds connected false,
  // tries 0 and no diagnostics.
  if (!IsDecimalNumber(record.totalRows, kAuditTotalWidth) ||
      !IsDecimalNumber(record.integerTotal, kAuditTotalWidth) ||
      !IsDecimalNumber(record.dollarTotal, kAuditDollarTotalWidth)) {
    return 0;
  }
  DBConnection connection;
  connection.queryTimeout = record.queryTimeout;
  record.connected = connection.Connect(record.connectionString);
  if (record.connected) {
    const std::string insert = "INSERT INTO " + record.auditTableName +
                               " (program_name, field_name, total_rows, integer_total, dollar_total) VALUES (?, ?, " +
                               record.totalRows + ", " + record.integerTotal + ", " + record.dollarTotal + ")";
    const std::string fieldName(LeadingText(record.fieldName, kAuditFieldNameWidth));
    ConflictRetries retries(record.retries);
    for (;;) {
      ++record.tries;
      record.result = connection.ExecuteDirect(insert, {record.programName, fieldName}) ? 1 : 0;
      // The order matters: Another() uses up a retry, so it is asked only after a failure known to
      // be transient. With retries = 2 the insert runs at most three times.
      if (record.result == 1 || !IsTransientConflict(connection, &connection.diagnostics) || !retries.Another()) break;
      retries.Pause();
    }
  }
  // Covers a failed connection as well as a failed insert, and is copied before the connection is
  // closed.
  if (record.result == 0) record.diagnostics = connection.diagnostics;
  connection.Disconnect();
  return record.result;
}

}  // namespace qex
