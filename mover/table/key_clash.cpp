/*
 * Tells a duplicate key from other insert failures by the SQLSTATE, native code and, for SQLite,
 * message text of the first diagnostic record.
 */
#include "mover/table/key_clash.h"

namespace qex {

bool IsKeyClash(std::string_view sqlState, std::int32_t nativeError, std::string_view text) {
  if (sqlState == "23505") return true;
  switch (nativeError) {
    case 2627:
    case 2601:
    case -1605:
    case 1062:
      return true;
    case 1:
      // State 23505 has already returned above, so only 23000 is left to accept here.
      return sqlState == "23000";
    case 19:
      return text.find("UNIQUE constraint failed") != std::string_view::npos ||
             text.find("PRIMARY KEY must be unique") != std::string_view::npos ||
             text.find("is not unique") != std::string_view::npos ||
             text.find("are not unique") != std::string_view::npos;
    default:
      return false;
  }
}

bool FailedOnKeyClash(const DBStatement& statement) {
  // Without a diagnostic record the failure is not taken for a clash.
  if (statement.diagnostics.records.empty()) return false;
  const DiagnosticRecord& first = statement.diagnostics.records.front();
  return IsKeyClash(first.sqlState, first.nativeError, first.text);
}

}  // namespace qex
