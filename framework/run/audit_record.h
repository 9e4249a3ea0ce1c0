// The audit trail: one row of the audit table per count of a run.
#pragma once

#include <string>

#include "framework/odbc/diagnostic_slots.h"

namespace qex {

struct AuditRecord {
  int result = 1;
  std::string programName;
  std::string fieldName;
  std::string totalRows = "0";
  std::string integerTotal = "0";
  std::string dollarTotal = "0";
  std::string auditTableName;
  std::string connectionString;
  DiagnosticSlots diagnostics;  // of the last failed connection or insert
  bool connected = false;       // whether the last write's connection was made
  int queryTimeout = 0;  // of the insert's statement
  int retries = 0;       // tries allowed after a transient conflict (Retries)
  int tries = 0;         // the inserts the last row took
};

// Inserts one row over a connection of its own; 1 when it was inserted.
// An insert that met a transient conflict goes again, up to 'retries'
// times (conflict_retries.h). The writer reports nothing itself: on failure
// it keeps the driver's diagnostics in the record, for the caller's report
// of the lost row.
int WriteAudit(AuditRecord& record);

}  // namespace qex
