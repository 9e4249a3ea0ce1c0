// The message log: one writer for everything a program reports, to the
// console error stream, a message file or the message table.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "framework/odbc/diagnostic_slots.h"
#include "framework/run/message_catalogue.h"
#include "framework/text/text_widths.h"

namespace qex {

enum DiagnosticSource { kNoDiagnostics = 1, kConnectionDiagnostics = 2, kStatementDiagnostics = 3 };

struct MessageLine {
  std::string number;
  std::string severity;
  std::string text;
};

// A catalogue message with the value it quotes appended; the text is cut to
// the 4000 characters a message holds.
MessageLine Message(const MessageDef& def, std::string_view appended = {});

struct MessageRecord {
  const DiagnosticSlots* connection = nullptr;
  const DiagnosticSlots* statement = nullptr;
  int diagnosticSource = kNoDiagnostics;
  int result = 1;
  int output = 1;
  std::string messageFileName;
  std::string programName;
  std::string functionName;
  int messageCount = 0;
  std::array<MessageLine, kMaxMessages> messages;
  std::string connectionString;
  std::string messageTableName;
  int queryTimeout = 0;  // of the message table's statements
  // Said once on the console after the first lines the message table
  // refused (its connection made), where its name tells why
  // (not_set_hint.h); empty: nothing.
  std::vector<MessageLine> undeliveredHint;
};

// Writes the diagnostic lines of the record's source, then its messages, to
// the record's output. Lines that cannot reach the message file or the
// message table are written to the console error stream instead. Always
// returns 1: a destination that cannot be reached never fails the caller.
int WriteMessages(MessageRecord& record);

// The console and file forms of the two kinds of line (with line end).
std::string FormatMessageLine(const MessageRecord& record, const MessageLine& message);
std::string FormatDiagnosticLine(const MessageRecord& record, std::int16_t returnCode,
                                 const DiagnosticRecord& diagnostic);
// The text of a diagnostic row of the message table.
std::string DiagnosticRowText(std::int16_t returnCode, const DiagnosticRecord& diagnostic);

// The diagnostic slots the record's source points at, or null.
const DiagnosticSlots* SourceSlots(const MessageRecord& record);

// Output 3: one row of the message table per line (in message_table_output.cpp).
// Returns the console form of the lines that could not be inserted;
// 'connected' tells whether the writer's connection was made (so that a
// line was refused by the table, not lost with the connection).
std::string WriteMessageRows(const MessageRecord& record, bool& connected);

}  // namespace qex
