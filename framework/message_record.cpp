/*
 * Builds the lines for a record's messages and ODBC diagnostics and delivers them where its output
 * setting says: a file, message rows or the console. WriteMessages chooses the way; ConsoleLines
 * gathers the same text for file and console. Console output goes to stderr.
 */
#include "message_record.h"

#include <cstdio>

#include "line_file.h"

namespace qex {

MessageLine Message(const MessageDef& def, std::string_view appended) {
  MessageLine line{def.number, def.severity, std::string(def.text)};
  line.text.append(appended);
  if (line.text.size() > kMessageTextWidth) {
    // Never split a UTF-8 character: a UTF-8 message table would refuse it.
    std::size_t cut = kMessageTextWidth;
    while (cut > 0 && (static_cast<unsigned char>(line.text[cut]) & 0xC0) == 0x80) --cut;
    line.text.resize(cut);
  }
  return line;
}

std::string FormatMessageLine(const MessageRecord& record, const MessageLine& message) {
  return "Error Message Issued by ProgramName=" + record.programName + "; Issuing Function Name=" +
         record.functionName + "; Error Message Number=" + message.number + "; Severity=" + message.severity +
         "; Error Message=" + message.text + "\n";
}

// Number and severity are fixed, since a diagnostic has no MessageDef; returnCode is the ODBC
// call's, not the server's error number.
std::string FormatDiagnosticLine(const MessageRecord& record, std::int16_t returnCode,
                                 const DiagnosticRecord& diagnostic) {
  return "Error Message Issued by ProgramName=" + record.programName + "; Issuing Function Name=" +
         record.functionName +
         "; Error Message Number=QEXS9001; Severity=S; An ODBC Error Occurred. Details Following. ; SQL Code=" +
         std::to_string(returnCode) + "; SQLState=" + diagnostic.sqlState +
         "; SQLNativeError=" + std::to_string(diagnostic.nativeError) + "; SQL Error Message=" + diagnostic.text +
         "\n";
}

// Unlike FormatDiagnosticLine, leaves out the program and function names and the line end.
std::string DiagnosticRowText(std::int16_t returnCode, const DiagnosticRecord& diagnostic) {
  return "An ODBC Error Occurred. Details Following.  SQL Code=" + std::to_string(returnCode) +
         ";SQLState=" + diagnostic.sqlState + ";SQLNativeError=" + std::to_string(diagnostic.nativeError) +
         ";SQL Error Message=" + diagnostic.text;
}

// Gives null for any other source, and ConsoleLines then writes messages only. The slots still
// belong to the record's connection or statement.
const DiagnosticSlots* SourceSlots(const MessageRecord& record) {
  if (record.diagnosticSource == kConnectionDiagnostics) return record.connection;
  if (record.diagnosticSource == kStatementDiagnostics) return record.statement;
  return nullptr;
}

namespace {

std::string ConsoleLines(const MessageRecord& record) {
  std::string lines;
  // Diagnostics come before the messages, all with the return code last stored in their slots.
  if (const DiagnosticSlots* slots = SourceSlots(record)) {
    for (const DiagnosticRecord& diagnostic : slots->records)
      lines += FormatDiagnosticLine(record, slots->lastReturnCode, diagnostic);
  }
  // A negative count is read as none, and the loop stops at kMaxMessages, so a wrong count cannot
  // index outside the array.
  const int count = record.messageCount < 0 ? 0 : record.messageCount;
  for (int i = 0; i < count && i < static_cast<int>(kMaxMessages); ++i)
    lines += FormatMessageLine(record, record.messages[static_cast<std::size_t>(i)]);
  return lines;
}

void WriteToConsole(const std::string& lines) {
  if (lines.empty()) return;
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
}

// False when the lines may not all have reached the file.
bool WriteToFile(const std::string& path, const std::string& lines) {
  // Nothing to write is a success, and the file is not even opened.
  if (lines.empty()) return true;
  std::FILE* file = OpenForWriting(path, true);
  if (file == nullptr) return false;
  const bool written = std::fwrite(lines.data(), 1, lines.size(), file) == lines.size();
  // Buffered bytes may reach the disk only at fclose, so a full disk can show up here first. The
  // file is closed even after a short write.
  const bool closed = std::fclose(file) == 0;
  return written && closed;
}

}  // namespace

int WriteMessages(MessageRecord& record) {
  switch (record.output) {
    // A message that cannot reach its destination goes to the console
    // instead: it is never lost in silence.
    case 2: {
      const std::string lines = ConsoleLines(record);
      // After a partial write the console gets all the lines again, so some can stand in both
      // places.
      if (!WriteToFile(record.messageFileName, lines)) WriteToConsole(lines);
      break;
    }
    case 3:
      // Prints the text WriteMessageRows returns; an empty one prints nothing.
      WriteToConsole(WriteMessageRows(record));
      break;
    default:
      WriteToConsole(ConsoleLines(record));
      break;
  }
  // Set for every output, also when the file could not be written: the result does not tell the
  // caller where the messages went.
  record.result = 1;
  return 1;
}

}  // namespace qex
