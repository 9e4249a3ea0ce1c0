#include "framework/run/message_record.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "framework/text/file_output.h"
#include "framework/text/leading_text.h"
#include "framework/run/status_line.h"

namespace qex {

MessageLine Message(const MessageDef& def, std::string_view appended) {
  MessageLine line{def.number, def.severity, std::string(def.text)};
  line.text.append(appended);
  line.text.resize(LeadingText(line.text, kMessageTextWidth).size());
  return line;
}

std::string FormatMessageLine(const MessageRecord& record, const MessageLine& message) {
  return "Error Message Issued by ProgramName=" + record.programName + "; Issuing Function Name=" +
         record.functionName + "; Error Message Number=" + message.number + "; Severity=" + message.severity +
         "; Error Message=" + message.text + "\n";
}

std::string FormatDiagnosticLine(const MessageRecord& record, std::int16_t returnCode,
                                 const DiagnosticRecord& diagnostic) {
  return "Error Message Issued by ProgramName=" + record.programName + "; Issuing Function Name=" +
         record.functionName +
         "; Error Message Number=QEXS9001; Severity=S; An ODBC Error Occurred. Details Following. ; SQL Code=" +
         std::to_string(returnCode) + "; SQLState=" + diagnostic.sqlState +
         "; SQLNativeError=" + std::to_string(diagnostic.nativeError) + "; SQL Error Message=" + diagnostic.text +
         "\n";
}

std::string DiagnosticRowText(std::int16_t returnCode, const DiagnosticRecord& diagnostic) {
  return "An ODBC Error Occurred. Details Following.  SQL Code=" + std::to_string(returnCode) +
         ";SQLState=" + diagnostic.sqlState + ";SQLNativeError=" + std::to_string(diagnostic.nativeError) +
         ";SQL Error Message=" + diagnostic.text;
}

const DiagnosticSlots* SourceSlots(const MessageRecord& record) {
  if (record.diagnosticSource == kConnectionDiagnostics) return record.connection;
  if (record.diagnosticSource == kStatementDiagnostics) return record.statement;
  return nullptr;
}

namespace {

std::string ConsoleLines(const MessageRecord& record) {
  std::string lines;
  if (const DiagnosticSlots* slots = SourceSlots(record)) {
    for (const DiagnosticRecord& diagnostic : slots->records)
      lines += FormatDiagnosticLine(record, slots->lastReturnCode, diagnostic);
  }
  const int count = record.messageCount < 0 ? 0 : record.messageCount;
  for (int i = 0; i < count && i < static_cast<int>(kMaxMessages); ++i)
    lines += FormatMessageLine(record, record.messages[static_cast<std::size_t>(i)]);
  return lines;
}

void WriteToConsole(const std::string& lines) {
  if (lines.empty()) return;
  ClearStatusLine();
  std::fwrite(lines.data(), 1, lines.size(), stderr);
  std::fflush(stderr);
}

// False when the lines may not all have reached the file. The whole report
// goes in one write: with O_APPEND the kernel adds it at the end in one
// piece, so runs that share the file never tear each other's lines.
bool WriteToFile(const std::string& path, const std::string& lines) {
  if (lines.empty()) return true;
  const int file = OpenForAppending(path);
  if (file < 0) return false;
  bool written = true;
  for (std::size_t done = 0; done < lines.size();) {
    const ssize_t n = ::write(file, lines.data() + done, lines.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<std::size_t>(n);  // short only when the disk is full or the file too large
  }
  const bool closed = ::close(file) == 0;
  return written && closed;
}

}  // namespace

int WriteMessages(MessageRecord& record) {
  switch (record.output) {
    // A message that cannot reach its destination goes to the console
    // instead: it is never lost in silence.
    case 2: {
      const std::string lines = ConsoleLines(record);
      if (!WriteToFile(record.messageFileName, lines)) WriteToConsole(lines);
      break;
    }
    case 3: {
      bool connected = false;
      std::string undelivered = WriteMessageRows(record, connected);
      // The hint is about the table: where the connection failed, it tells nothing.
      if (!undelivered.empty() && connected) {
        for (const MessageLine& hint : record.undeliveredHint) undelivered += FormatMessageLine(record, hint);
        record.undeliveredHint.clear();
      }
      WriteToConsole(undelivered);
      break;
    }
    default:
      WriteToConsole(ConsoleLines(record));
      break;
  }
  record.result = 1;
  return 1;
}

}  // namespace qex
