#include "diagnostic_slots.h"

#include <sql.h>

#include <array>
#include <cstring>

#include "text_widths.h"

namespace qex {

void RecordDiagnostics(DiagnosticSlots& slots, short handleType, void* handle) {
  slots.records.clear();
  if (handle == nullptr) return;
  for (SQLSMALLINT n = 1; slots.records.size() < kMaxDiagnosticRecords; ++n) {
    std::array<SQLCHAR, kSqlStateWidth + 1> state{};
    std::array<SQLCHAR, kDiagnosticTextWidth + 1> text{};
    SQLINTEGER native = 0;
    SQLSMALLINT textLength = 0;
    const SQLRETURN rc = SQLGetDiagRec(handleType, handle, n, state.data(), &native, text.data(),
                                       static_cast<SQLSMALLINT>(text.size()), &textLength);
    if (!SQL_SUCCEEDED(rc)) break;
    DiagnosticRecord record;
    record.sqlState.assign(reinterpret_cast<const char*>(state.data()),
                           strnlen(reinterpret_cast<const char*>(state.data()), kSqlStateWidth));
    record.nativeError = native;
    record.text.assign(reinterpret_cast<const char*>(text.data()),
                       strnlen(reinterpret_cast<const char*>(text.data()), kDiagnosticTextWidth));
    slots.records.push_back(std::move(record));
  }
}

void ClearDiagnostics(DiagnosticSlots& slots) { slots.records.clear(); }

}  // namespace qex
