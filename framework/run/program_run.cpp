/*
 * Takes a program from its command line through its start messages and step reports to its closing
 * trace. The order is AnswersInfoRequest, ParseArguments, Start, the steps, then EndProgram; Start
 * fills the message and audit records that the later reports and audit rows use. Messages from
 * Start onwards go through Report, which refills the shared messageRecord and overwrites status,
 * so the methods around it set or restore status afterwards. ExitStatus is kept apart from status:
 * a failed step function does not change it unless the failure is a stop.
 */
#include "framework/run/program_run.h"

#include <csignal>

#include <cstdio>
#include <vector>

#include "framework/text/leading_text.h"
#include "framework/text/stop_signals.h"
#include "framework/run/mask_connection_string.h"
#include "framework/run/parameter_table.h"
#include "framework/run/status_line.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

void WriteStdout(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Parameter texts (connection strings masked) and derived codes, by their
// names in the parameter table.
void EchoParameters(const RunParameters& p, std::initializer_list<const char*> echo) {
  ClearStatusLine();
  for (const char* item : echo) {
    std::string value;
    // Parameter names are tried first, then code names. An item that is neither is still echoed,
    // with nothing after the equals sign.
    if (const ParameterDef* def = FindParameter(item)) {
      value = def->connectionString ? MaskConnectionString(p.*def->field) : p.*def->field;
    } else if (const ParameterDef* coded = FindParameterByCode(item)) {
      value = std::to_string(p.*coded->code);
    }
    WriteStdout(std::string(item) + "=" + value + "\n");
  }
}

}  // namespace

ProgramRun::ProgramRun(const ProgramInfo& program)
    : ProgramName(program.name), programBit(program.bit), program_(program) {
  // A file-size limit (ulimit -f) must fail the write that crosses it with
  // EFBIG, which every writer reports, not end the process mid-line.
  std::signal(SIGXFSZ, SIG_IGN);
  CatchStopSignals();
}

bool ProgramRun::AnswersInfoRequest(int argc, char** argv, std::string_view note) {
  // Only a lone argument counts: --help beside any other argument returns false here and is left
  // to ParseArguments.
  if (argc != 2) return false;
  const std::string_view argument = argv[1];
  std::string text;
  if (argument == "--version") {
    text = VersionText(ProgramName);
  } else if (argument == "--help" || argument == "-h" || argument == "-?") {
    text = UsageText(program_, note);
  } else {
    return false;
  }
  WriteStdout(text);
  std::fflush(stdout);
  return true;
}

bool ProgramRun::ParseArguments(int argc, char** argv) {
  FunctionName = "main";
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const auto refusal = ParseRunParameters(arguments, parameters, programBit);
  if (!refusal) return true;

  // The message destination is not known yet: the console is the only one.
  MessageRecord console;
  // A record of its own, because messageRecord gets its destination and table names only in Start,
  // from the parameters that were just refused.
  console.programName = ProgramName;
  console.functionName = FunctionName;
  console.messageCount = 2;
  // Stands in when the refusal's number is not in the catalogue, so that the detail is still
  // reported under some message.
  MessageDef def = msg::QEXS0200;
  for (std::size_t i = 0; i < kAllMessageCount; ++i) {
    if (refusal->messageNumber == kAllMessages[i].number) def = kAllMessages[i];
  }
  console.messages[0] = Message(def, refusal->detail);
  console.messages[1] = Message(msg::QEXS0001);
  WriteMessages(console);
  ExitStatus = 1;
  return false;
}

bool ProgramRun::Start(std::initializer_list<const char*> echo) {
  const RunParameters& p = parameters;
  if (tracing()) EchoParameters(p, echo);

  // The record must be complete before the first Report below, which sends the start messages to
  // the destination set here.
  messageRecord.result = 1;
  messageRecord.programName = ProgramName;
  messageRecord.functionName = FunctionName;
  messageRecord.messageFileName = p.ErrorMessageFileName;
  messageRecord.connectionString = p.DBConnectionOutParameter;
  messageRecord.output = p.ws_ErrorMessageOutput;

  const auto logTable = [&p](const char* table) {
    return TableName{NamingOf(p.ws_TargetDataBase), p.OutCatalogName, p.OutSchemaName, table};
  };
  MessageTableName = logTable("dw_message_table").Qualified();
  AuditTableName = logTable("dw_audit_table").Qualified();
  messageRecord.messageTableName = MessageTableName;
  if (const auto hint = NotSetHint(logTable("dw_message_table"), TableSide::kOutput)) {
    messageRecord.undeliveredHint.assign(1, *hint);
  }
  // Kept for WriteAuditRow, which adds it to the first report of a failed row that had a
  // connection.
  auditHint_ = NotSetHint(logTable("dw_audit_table"), TableSide::kOutput);
  messageRecord.queryTimeout = p.ws_QueryTimeout;

  auditRecord.result = 1;
  auditRecord.programName = ProgramName;
  auditRecord.connectionString = p.DBConnectionOutParameter;
  auditRecord.auditTableName = AuditTableName;
  auditRecord.queryTimeout = p.ws_QueryTimeout;

  Report(kNoDiagnostics, nullptr, {Message(msg::QEXI0001)});
  Report(kNoDiagnostics, nullptr, {Message(msg::QEXI0002, p.SubmittedParameters)});
  std::size_t count = 0;
  const ParameterDef* defs = ParameterTable(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ParameterDef& def = defs[i];
    // Checked only after the start messages, so that the refusal goes to the configured
    // destination like any other message. The mask skips parameters that this program does not
    // read. The first refused row in table order ends the start, and later ones are not reported.
    if (def.refusal == nullptr || (def.readers & programBit) == 0 || !(p.*def.refused)) continue;
    Report(kNoDiagnostics, nullptr, {Message(*def.refusal, p.*def.field + "***"), Message(msg::QEXS0001)});
    ExitStatus = 1;
    return false;
  }
  if (tracing()) Trace("Begin " + ProgramName);
  return true;
}

void ProgramRun::EndProgram() {
  // A signal after the last safe point stopped nothing: the run's work is
  // as its messages and its exit status tell.
  if (StopPending()) {
    stopReported_ = true;
    Report(kNoDiagnostics, nullptr,
           {Message(msg::QEXS0305, std::string(StopSignalName(StopSignal())) +
                                       "; it came after the run's last step and stopped nothing***")});
  }
  if (tracing()) Trace("End " + ProgramName);
  std::fflush(stdout);
}

void ProgramRun::Trace(std::string_view line) {
  ClearStatusLine();  // standard output may be the same terminal
  std::string text(line);
  text.push_back('\n');
  WriteStdout(text);
}

// Holds one name, not a stack: after an inner function has begun, messages and the End trace carry
// the inner name until the next BeginFunction.
void ProgramRun::BeginFunction(std::string_view name) {
  if (tracing()) Trace("Begin " + std::string(name));
  FunctionName = std::string(name);
}

// Sets status to 1 whatever an earlier Report left there, so a message that could not be written
// does not make the finished step look failed.
int ProgramRun::EndFunction() {
  status = 1;
  if (tracing()) Trace("End " + FunctionName);
  return 1;
}

void ProgramRun::Report(int diagnosticSource, const DiagnosticSlots* slots, std::initializer_list<MessageLine> lines) {
  Report(diagnosticSource, slots, std::vector<MessageLine>(lines));
}

void ProgramRun::Report(int diagnosticSource, const DiagnosticSlots* slots, const std::vector<MessageLine>& lines) {
  messageRecord.functionName = FunctionName;
  // Without slots there is nothing to read, so the source is forced to none. At most one of the
  // two pointers below is set, by the source; both are assigned on every call, so that none is
  // left over from the report before.
  messageRecord.diagnosticSource = slots == nullptr ? kNoDiagnostics : diagnosticSource;
  messageRecord.connection = diagnosticSource == kConnectionDiagnostics ? slots : nullptr;
  messageRecord.statement = diagnosticSource == kStatementDiagnostics ? slots : nullptr;
  messageRecord.messageCount = 0;
  for (const MessageLine& line : lines) {
    // Lines past kMaxMessages are dropped from the end, so the most important line has to come
    // first.
    if (messageRecord.messageCount == static_cast<int>(kMaxMessages)) break;
    messageRecord.messages[static_cast<std::size_t>(messageRecord.messageCount++)] = line;
  }
  status = WriteMessages(messageRecord);
}

// Report overwrites status and takes its function name from FunctionName, so both are saved before
// the call and put back after it.
void ProgramRun::ReportAside(const std::string& functionName, const MessageLine& line) {
  const std::string function = FunctionName;
  const int result = status;
  FunctionName = functionName;
  Report(kNoDiagnostics, nullptr, {line});
  FunctionName = function;
  status = result;
}

// status is set to 0 only after Report, which would otherwise leave the result of writing the
// message there. The 0 returned lets a step end with "return FailFunction(...)". ExitStatus is
// left to the caller, for instance through ReportStepFailure.
int ProgramRun::FailFunction(int diagnosticSource, const DiagnosticSlots* slots, const MessageLine& line) {
  if (afterTermination) {
    Report(diagnosticSource, slots, {line, Message(msg::QEXS0001), afterTermination()});
  } else {
    Report(diagnosticSource, slots, {line, Message(msg::QEXS0001)});
  }
  status = 0;
  return 0;
}

int ProgramRun::FailFunction(int diagnosticSource, const DiagnosticSlots* slots, const MessageLine& line,
                             const MessageLine& second) {
  if (afterTermination) {
    Report(diagnosticSource, slots, {line, second, Message(msg::QEXS0001), afterTermination()});
  } else {
    Report(diagnosticSource, slots, {line, second, Message(msg::QEXS0001)});
  }
  status = 0;
  return 0;
}

int ProgramRun::FailOnTable(int diagnosticSource, const DiagnosticSlots* slots, const MessageLine& line,
                            const TableName& name, TableSide side) {
  const std::optional<MessageLine> hint = NotSetHint(name, side);
  return hint ? FailFunction(diagnosticSource, slots, line, *hint) : FailFunction(diagnosticSource, slots, line);
}

bool ProgramRun::StopPending() const { return StopRequested() && !stopReported_; }

int ProgramRun::FailForStop(const MessageDef& message, const std::string& detail) {
  // Marks the signal as dealt with, so that StopPending turns false and neither a later safe point
  // nor EndProgram reports it again.
  stopReported_ = true;
  ExitStatus = 1;
  return FailFunction(kNoDiagnostics, nullptr, Message(message, StopSignalName(StopSignal()) + detail + "***"));
}

bool ProgramRun::StopsHere(const MessageDef& message, const std::string& detail) {
  if (!StopPending()) return false;
  FailForStop(message, detail);
  return true;
}

void ProgramRun::ReportStepFailure(const MessageDef& stepMessage) {
  ExitStatus = 1;
  Report(kNoDiagnostics, nullptr, {Message(stepMessage), Message(msg::QEXS0001)});
}

// Returns what WriteAudit returned, with 0 for a row that was not written. The two totals besides
// the row count are written as "0".
int ProgramRun::WriteAuditRow(const std::string& fieldName, long long totalRows) {
  auditRecord.fieldName = std::string(LeadingText(fieldName, kAuditFieldNameWidth));
  auditRecord.totalRows = std::to_string(totalRows);
  auditRecord.integerTotal = "0";
  auditRecord.dollarTotal = "0";
  const int written = WriteAudit(auditRecord);
  if (written == 0) {
    // The count must not vanish with its row: it is kept in the message log,
    // after the driver's reason. The run's outcome does not change.
    std::vector<MessageLine> lines = {
        Message(msg::QEXS0203, auditRecord.totalRows + "; Field name: " + auditRecord.fieldName + "***")};
    // The hint is about the table: where the connection failed, it tells nothing.
    if (auditHint_ && auditRecord.connected) {
      lines.push_back(*auditHint_);
      auditHint_.reset();
    }
    Report(kConnectionDiagnostics, &auditRecord.diagnostics, lines);
  } else if (auditRecord.tries > 1) {
    Report(kNoDiagnostics, nullptr,
           {Message(msg::QEXI0311, std::to_string(auditRecord.tries) + " tries; " + auditRecord.fieldName + "***")});
  }
  // Assigned after the reports above, each of which overwrote status with its own result.
  status = written;
  return status;
}

void ProgramRun::WriteProgramEnding() { Report(kNoDiagnostics, nullptr, {Message(msg::QEXI0003)}); }

}  // namespace qex
