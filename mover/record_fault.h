// Whose fault a record's failed load is: the record's own (the data source
// refused its values, a key clash the policy does not resolve, an update or
// delete that found no row), which a reject file may take while the load
// goes on; or the load's (a lost connection, a time-out, a lock, a failed
// commit, a right the loader lacks), which stops it.
#pragma once

#include "framework/dbms/dbms.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {

class DBStatement;

enum class RecordFault {
  kOwn,          // nothing of the record was committed
  kLoad,         // nor here: the data source answered
  kLoadInDoubt,  // the answer was lost: the record may have been committed
};

// From the report of the failure: the diagnostics it quotes (source 1 none,
// 2 the connection's, 3 the statement's) and, for a statement's failure,
// the statement; judged as the mover judges it on the product of 'dbms'
// (its TargetDatabase).
RecordFault JudgeRecordFailure(const Dbms& dbms, int diagnosticSource, const DiagnosticSlots* slots,
                               const DBStatement* statement);

// Whether a failure of the connection itself (a commit, a rollback, a
// session's call) lost the database's answer, as JudgeRecordFailure judges
// the connection's diagnostics: what was sent may have been done.
bool AnswerLost(const Dbms& dbms, const DiagnosticSlots& connectionDiagnostics);

}  // namespace qex
