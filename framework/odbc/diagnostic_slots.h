// The diagnostic state of one database object: its last ODBC return code and
// up to ten diagnostic records of its last failure.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qex {

struct DiagnosticRecord {
  std::string sqlState;  // 5 characters
  std::int32_t nativeError = 0;
  std::string text;      // at most 511 characters
};

struct DiagnosticSlots {
  std::int16_t lastReturnCode = 0;
  std::vector<DiagnosticRecord> records;  // at most 10

  std::size_t count() const { return records.size(); }
  // The first record, which names the failure; an empty one where none is held.
  DiagnosticRecord first() const { return records.empty() ? DiagnosticRecord{} : records.front(); }
};

// Reads the diagnostic records of an ODBC handle into the slots (at most ten);
// the last return code is left as it is.
void RecordDiagnostics(DiagnosticSlots& slots, short handleType, void* handle);
void ClearDiagnostics(DiagnosticSlots& slots);

}  // namespace qex
