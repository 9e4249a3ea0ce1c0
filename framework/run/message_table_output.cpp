// Output 3 of the message log: every line becomes a row of the message table,
// written over a connection of the writer's own.
#include <string>

#include "framework/odbc/db_connection.h"
#include "framework/run/message_record.h"

namespace qex {

// Tries each line by itself over one connection, diagnostics before messages, and collects the
// refused ones in their console form. A refused line does not stop those after it.
std::string WriteMessageRows(const MessageRecord& record, bool& connected) {
  std::string undelivered;
  DBConnection connection;
  connection.queryTimeout = record.queryTimeout;
  // A failed connection does not end the function: the loops below still run, so that every line
  // comes back as undelivered.
  connected = connection.Connect(record.connectionString);
  const std::string insert = "INSERT INTO " + record.messageTableName +
                             " (program_name, function_name, message_number, message_severity, message_text)"
                             " VALUES (?, ?, ?, ?, ?)";
  if (const DiagnosticSlots* slots = SourceSlots(record)) {
    for (const DiagnosticRecord& diagnostic : slots->records) {
      // Testing 'connected' first keeps an insert from being tried on a connection that was never
      // made.
      if (!connected || !connection.ExecuteDirect(insert, {record.programName, record.functionName, "QEXS9001", "S",
                                                           DiagnosticRowText(slots->lastReturnCode, diagnostic)})) {
        undelivered += FormatDiagnosticLine(record, slots->lastReturnCode, diagnostic);
      }
    }
  }
  // The count is capped at the array's size, and a negative count writes no messages.
  for (int i = 0; i < record.messageCount && i < static_cast<int>(kMaxMessages); ++i) {
    const MessageLine& message = record.messages[static_cast<std::size_t>(i)];
    if (!connected || !connection.ExecuteDirect(insert, {record.programName, record.functionName, message.number,
                                                         message.severity, message.text})) {
      undelivered += FormatMessageLine(record, message);
    }
  }
  connection.Disconnect();
  return undelivered;
}

}  // namespace qex
