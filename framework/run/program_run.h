// The process-wide state every program shares and the conventions of its
// entry point and job functions: start messages, traces, failure reports,
// the end-of-job message.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/run/audit_record.h"
#include "framework/run/message_record.h"
#include "framework/run/not_set_hint.h"
#include "framework/run/program_info.h"
#include "framework/run/run_parameters.h"

namespace qex {

class ProgramRun {
 public:
  explicit ProgramRun(const ProgramInfo& program);

  // Answers a command line of the one argument --help (-h, -?) or
  // --version on standard output and returns true: the caller then ends
  // with exit status 0, having connected to nothing, opened no file and
  // written no message. 'note' adds a paragraph of the program's own to the
  // help text. Any other command line returns false.
  bool AnswersInfoRequest(int argc, char** argv, std::string_view note = {});
  // Parses the arguments, keeping the values of the parameters the program
  // reads (parameter_table.h). A command line that does not fit the argument
  // tables is refused on the console error stream: the caller then ends
  // with exit status 1 before touching any database or file.
  bool ParseArguments(int argc, char** argv);
  // Echo, message and audit records, log table names, start messages and
  // the program's "Begin" trace. 'echo' names, in order, the parameters and
  // derived codes ("ws_TargetDataBase") the trace shows. Overrides of parsed
  // values come before it.
  // Returns 0 when a whole-seconds parameter that the program reads is
  // refused (QueryTimeout, ProgressInterval): the caller then ends with exit
  // status 1 at once.
  bool Start(std::initializer_list<const char*> echo);
  // The program's "End" trace. A stop signal that came after the last safe
  // point is reported here; it changes no exit status.
  void EndProgram();

  bool tracing() const { return parameters.ws_DebugLevel > 0; }
  void Trace(std::string_view line);  // one line on standard output

  // Job function convention.
  void BeginFunction(std::string_view name);
  int EndFunction();
  // Writes the lines after the diagnostics of 'slots' (source 2 or 3).
  void Report(int diagnosticSource, const DiagnosticSlots* slots, std::initializer_list<MessageLine> lines);
  void Report(int diagnosticSource, const DiagnosticSlots* slots, const std::vector<MessageLine>& lines);
  // A message of its own under 'functionName', between the steps' reports:
  // FunctionName and status stay as they were.
  void ReportAside(const std::string& functionName, const MessageLine& line);
  // A failure that stops the program's work: the message and QEXS0001,
  // then the line of afterTermination while it is set.
  int FailFunction(int diagnosticSource, const DiagnosticSlots* slots, const MessageLine& line);
  // The same with a second message (what the first one is about) before QEXS0001.
  int FailFunction(int diagnosticSource, const DiagnosticSlots* slots, const MessageLine& line,
                   const MessageLine& second);
  // A failure on the table 'name' that stops the program's work: as
  // FailFunction, with the hint of not_set_hint.h after the message where
  // the name holds "Not Set".
  int FailOnTable(int diagnosticSource, const DiagnosticSlots* slots, const MessageLine& line, const TableName& name,
                  TableSide side);
  // The entry point's own report of a step it cannot continue without.
  void ReportStepFailure(const MessageDef& stepMessage);

  // A stop signal (stop_signals.h) that came and is not reported yet.
  bool StopPending() const;
  // Reports the stop at a safe point: 'message' with the signal's name and
  // 'detail' after it, QEXS0001 and the line of afterTermination while it
  // is set. ExitStatus 1; returns 0, as a step's failure.
  int FailForStop(const MessageDef& message, const std::string& detail = {});
  // At a safe point between steps: true after reporting a pending stop.
  bool StopsHere(const MessageDef& message, const std::string& detail = {});

  // End of job: one audit row (the field name cut to its width, between
  // characters). A row that cannot be written is reported in the message
  // log with its field name and count; 0 then, and ExitStatus unchanged.
  int WriteAuditRow(const std::string& fieldName, long long totalRows);
  void WriteProgramEnding();

  // While a step can tell how to go on after it failed (a load: the record
  // to restart from), the line that says so.
  std::function<MessageLine()> afterTermination;

  std::string ProgramName;
  unsigned programBit;  // its ProgramBit
  std::string FunctionName = "main";
  int ExitStatus = 0;
  int status = 1;
  RunParameters parameters;
  MessageRecord messageRecord;
  AuditRecord auditRecord;
  std::string MessageTableName;
  std::string AuditTableName;

 private:
  ProgramInfo program_;  // what its --help tells
  // Said once, after the first audit row that could not be written.
  std::optional<MessageLine> auditHint_;
  bool stopReported_ = false;
};

}  // namespace qex
