#include "framework/odbc/diagnostic_slots.h"

#include <sql.h>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "framework/text/leading_text.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

constexpr std::size_t kDiagnosticTextBufferSize = 32767;  // the largest SQLSMALLINT length

}  // namespace

void RecordDiagnostics(DiagnosticSlots& slots, short handleType, void* handle) {
  slots.records.clear();
  if (handle == nullptr) return;
  // The whole text, as long as the interface allows: the cut to a record's
  // width is made here, between characters, not by the driver inside one
  // (psqlODBC even hands a text longer than the buffer on in pieces, as
  // further records). One buffer per thread: a load meets a key clash per
  // record under the update policies.
  thread_local std::vector<SQLCHAR> text(kDiagnosticTextBufferSize);
  for (SQLSMALLINT n = 1; slots.records.size() < kMaxDiagnosticRecords; ++n) {
    std::array<SQLCHAR, kSqlStateWidth + 1> state{};
    text[0] = '\0';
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
    record.text = LeadingText(std::string_view(chars, strnlen(chars, text.size() - 1)), kDiagnosticTextWidth);
    slots.records.push_back(std::move(record));
  }
}

void ClearDiagnostics(DiagnosticSlots& slots) { slots.records.clear(); }

}  // namespace qex
