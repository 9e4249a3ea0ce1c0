#include "mover/record_fault.h"

#include "framework/odbc/db_statement.h"
#include "mover/table/key_clash.h"
#include "mover/target/target_database.h"
#include "framework/run/message_record.h"

namespace qex {
namespace {

constexpr short kNoData = 100;

}  // namespace

RecordFault JudgeRecordFailure(const Dbms& dbms, int diagnosticSource, const DiagnosticSlots* slots,
                               const DBStatement* statement) {
  // A value the program refused before sending it, or a copy between statements.
  if (slots == nullptr || diagnosticSource == kNoDiagnostics) return RecordFault::kOwn;
  const bool statementFailed = diagnosticSource == kStatementDiagnostics && statement != nullptr;
  if (statementFailed && !statement->oversizedColumn.empty()) return RecordFault::kOwn;
  if (slots->records.empty()) {
    // An update or delete that found no row says so without diagnostics.
    return statementFailed && slots->lastReturnCode == kNoData ? RecordFault::kOwn : RecordFault::kLoad;
  }
  const DiagnosticRecord& first = slots->records.front();
  const TargetDatabase& database = TargetDatabaseOf(dbms);
  if (database.LostConnection(first)) return RecordFault::kLoadInDoubt;
  // A commit, a rollback or the auto-commit mode: never the record's.
  if (!statementFailed) return RecordFault::kLoad;
  if (IsKeyClash(first.sqlState, first.nativeError, first.text) || database.RefusedValues(first)) {
    return RecordFault::kOwn;
  }
  return RecordFault::kLoad;
}

bool AnswerLost(const Dbms& dbms, const DiagnosticSlots& connectionDiagnostics) {
  return JudgeRecordFailure(dbms, kConnectionDiagnostics, &connectionDiagnostics, nullptr) == RecordFault::kLoadInDoubt;
}

}  // namespace qex
