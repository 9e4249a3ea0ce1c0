// The audit trail: one row of the audit table per count of a run.
#pragma once

#include <string>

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
  int queryTimeout = 0;  // of the insert's statement
};

// Inserts one row over a connection of its own; 1 when it was inserted.
// Nothing is reported on failure and the run's outcome is not changed.
int WriteAudit(AuditRecord& record);

}  // namespace qex
