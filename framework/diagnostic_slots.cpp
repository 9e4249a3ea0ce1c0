/*
 * Reads the diagnostic records of an ODBC handle into the slots, replacing what an earlier call
 * left there; the slots' lastReturnCode is not touched here.
 */
#include "diagnostic_slots.h"

#include <sql.h>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "leading_text.h"
#include "text_widths.h"

namespace qex {

void RecordDiagnostics(DiagnosticSlots& slots, short handleType, void* handle) {
  slots.records.clear();
  if (handle == nullptr) return;
  // ODBC numbers records from 1. The loop ends at the first number without a record, or once
  // kMaxDiagnosticRecords are held.
  for (SQLSMALLINT n = 1; slots.records.size() < kMaxDiagnosticRecords; ++n) {
    std::array<SQLCHAR, kSqlStateWidth + 1> state{};
    // One byte more than a record keeps: the cut to its width is made here,
    // between characters, not by the driver inside one.
    std::vector<SQLCHAR> text(kDiagnosticTextWidth + 2);
    SQLINTEGER native = 0;
    SQLSMALLINT textLength = 0;
    const SQLRETURN rc = SQLGetDiagRec(handleType, handle, n, state.data(), &native, text.data(),
                                       static_cast<SQLSMALLINT>(text.size()), &textLength);
    if (!SQL_SUCCEEDED(rc)) break;
    DiagnosticRecord record;
    record.sqlState.assign(reinterpret_cast<const char*>(state.data()),
                           strnlen(reinterpret_cast<const char*>(state.data()), kSqlStateWidth));
    record.nativeError = native;
    const char* chars = reinterpret_cast<const char*>(text.data());
    // The extra byte shows LeadingText that a text is too long. The length is counted in the
    // buffer, as textLength gives the uncut length.
    record.text = LeadingText(std::string_view(chars, strnlen(chars, text.size() - 1)), kDiagnosticTextWidth);
    slots.records.push_back(std::move(record));
  }
}

void ClearDiagnostics(DiagnosticSlots& slots) { slots.records.clear(); }

}  // namespace qex
