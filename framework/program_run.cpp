/*
 * Carries a program through its run: it reads the arguments, prepares the message and audit
 * records, and writes messages, function outcomes and audit rows through them. ParseArguments has
 * to come before Start, which copies the parameters into both records, and the later reports rely
 * on what Start put there. FunctionName is stamped on each report, and status holds the outcome of
 * the latest report, function or audit row. ExitStatus is separate and becomes 1 on refused
 * arguments, a refused QueryTimeout or a reported step failure.
 */
#include "program_run.h"

#include <cstdio>
#include <vector>

#include "leading_text.h"
#include "mask_connection_string.h"
#include "text_widths.h"

namespace qex {
namespace {

void WriteStdout(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Each program echoes only the parameters listed for it, one name=value per line, with connection
// strings passed through the mask first.
void EchoParameters(const RunParameters& p, EchoList echo) {
  std::vector<std::pair<const char*, std::string>> items;
  const auto code = [](int value) { return std::to_string(value); };
  switch (echo) {
    case EchoList::kMover:
      items = {{"DBConnectionInParameter", MaskConnectionString(p.DBConnectionInParameter)},
               {"DBConnectionOutParameter", MaskConnectionString(p.DBConnectionOutParameter)},
               {"InCatalogName", p.InCatalogName},
               {"OutCatalogName", p.OutCatalogName},
               {"InSchemaName", p.InSchemaName},
               {"OutSchemaName", p.OutSchemaName},
               {"InTableName", p.InTableName},
               {"OutTableName", p.OutTableName},
               {"WorkFileName", p.WorkFileName},
               {"DataMovementOption", p.DataMovementOption},
               {"ws_SourceDataBase", code(p.ws_SourceDataBase)},
               {"ws_TargetDataBase", code(p.ws_TargetDataBase)},
               {"ws_LoadFactTable", code(p.ws_LoadFactTable)}};
      break;
    case EchoList::kSqlRunner:
      items = {{"DBConnectionOutParameter", MaskConnectionString(p.DBConnectionOutParameter)},
               {"SQLFileName", p.SQLFileName}};
      break;
    case EchoList::kDdlGenerator:
      items = {{"DBConnectionOutParameter", MaskConnectionString(p.DBConnectionOutParameter)},
               {"OutCatalogName", p.OutCatalogName},
               {"OutSchemaName", p.OutSchemaName}};
      break;
    case EchoList::kBatchControl:
      items = {{"DBConnectionOutParameter", MaskConnectionString(p.DBConnectionOutParameter)},
               {"OutCatalogName", p.OutCatalogName},
               {"OutSchemaName", p.OutSchemaName},
               {"OutTableName", p.OutTableName},
               {"ws_TargetDataBase", code(p.ws_TargetDataBase)}};
      break;
  }
  for (const auto& [name, value] : items) WriteStdout(std::string(name) + "=" + value + "\n");
}

}  // namespace

// For catalog "dw", schema "dbo" and table "dw_audit_table" the result is "dw_audit_table" for
// Access, "dbo.dw_audit_table" for the Oracle kinds and "dw.dbo.dw_audit_table" for any other
// kind.
std::string QualifyLogTable(int databaseKind, const std::string& catalog, const std::string& schema,
                            const std::string& table) {
  switch (databaseKind) {
    case kMsAccess:
      return table;
    case kOracle8:
    case kOracle9:
      return schema + "." + table;
    default:
      return catalog + "." + schema + "." + table;
  }
}

ProgramRun::ProgramRun(std::string programName) : ProgramName(std::move(programName)) {}

// On refusal it writes two messages, the reason and QEXS0001, through a record of its own, because
// messageRecord is not filled until Start.
bool ProgramRun::ParseArguments(int argc, char** argv) {
  FunctionName = "main";
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  const auto refusal = ParseRunParameters(arguments, parameters);
  if (!refusal) return true;

  // The message destination is not known yet: the console is the only one.
  MessageRecord console;
  console.programName = ProgramName;
  console.functionName = FunctionName;
  console.messageCount = 2;
  // Stands when the refusal's number is not found in the catalogue, so a message is written either
  // way.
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

// Needs parsed parameters. Both log records are filled before the first Report, which writes
// through messageRecord.
bool ProgramRun::Start(EchoList echo) {
  const RunParameters& p = parameters;
  if (tracing()) EchoParameters(p, echo);

  messageRecord.result = 1;
  messageRecord.programName = ProgramName;
  messageRecord.functionName = FunctionName;
  messageRecord.messageFileName = p.ErrorMessageFileName;
  messageRecord.connectionString = p.DBConnectionOutParameter;
  messageRecord.output = p.ws_ErrorMessageOutput;

  MessageTableName = QualifyLogTable(p.ws_TargetDataBase, p.OutCatalogName, p.OutSchemaName, "dw_message_table");
  AuditTableName = QualifyLogTable(p.ws_TargetDataBase, p.OutCatalogName, p.OutSchemaName, "dw_audit_table");
  messageRecord.messageTableName = MessageTableName;
  messageRecord.queryTimeout = p.ws_QueryTimeout;

  auditRecord.result = 1;
  auditRecord.programName = ProgramName;
  auditRecord.connectionString = p.DBConnectionOutParameter;
  auditRecord.auditTableName = AuditTableName;
  auditRecord.queryTimeout = p.ws_QueryTimeout;

  Report(kNoDiagnostics, nullptr, {Message(msg::QEXI0001)});
  Report(kNoDiagnostics, nullptr, {Message(msg::QEXI0002, p.SubmittedParameters)});
  // Checked only after the records are filled and the opening messages reported, so the refusal
  // goes the same way as other messages.
  if (!QueryTimeoutSeconds(p.QueryTimeout)) {
    Report(kNoDiagnostics, nullptr, {Message(msg::QEXS0210, p.QueryTimeout + "***"), Message(msg::QEXS0001)});
    ExitStatus = 1;
    return false;
  }
  if (tracing()) Trace("Begin " + ProgramName);
  return true;
}

void ProgramRun::EndProgram() {
  if (tracing()) Trace("End " + ProgramName);
  std::fflush(stdout);
}

void ProgramRun::Trace(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  WriteStdout(text);
}

// The name is not restored by EndFunction: reports made after a function has ended carry its name
// until the next BeginFunction.
void ProgramRun::BeginFunction(std::string_view name) {
  if (tracing()) Trace("Begin " + std::string(name));
  FunctionName = std::string(name);
}

int ProgramRun::EndFunction() {
  status = 1;
  if (tracing()) Trace("End " + FunctionName);
  return 1;
}

void ProgramRun::Report(int diagnosticSource, const DiagnosticSlots* slots, std::initializer_list<MessageLine> lines) {
  Report(diagnosticSource, slots, std::vector<MessageLine>(lines));
}

// One messageRecord serves all reports, so the fields that vary are set anew each time. The slots
// are passed on as connection or statement diagnostics according to diagnosticSource, and the
// other pointer is cleared, so that nothing of an earlier failure is reported again.
void ProgramRun::Report(int diagnosticSource, const DiagnosticSlots* slots, const std::vector<MessageLine>& lines) {
  messageRecord.functionName = FunctionName;
  messageRecord.diagnosticSource = slots == nullptr ? kNoDiagnostics : diagnosticSource;
  messageRecord.connection = diagnosticSource == kConnectionDiagnostics ? slots : nullptr;
  messageRecord.statement = diagnosticSource == kStatementDiagnostics ? slots : nullptr;
  messageRecord.messageCount = 0;
  for (const MessageLine& line : lines) {
    // Lines beyond kMaxMessages are dropped, the last ones first to go; callers put the most
    // telling line in front.
    if (messageRecord.messageCount == static_cast<int>(kMaxMessages)) break;
    messageRecord.messages[static_cast<std::size_t>(messageRecord.messageCount++)] = line;
  }
  // Overwrites status with the result of the write. A method with an outcome of its own has to set
  // status after calling Report.
  status = WriteMessages(messageRecord);
}

// Reports the line, then QEXS0001, then the line afterTermination supplies if it is set. It
// returns 0 where EndFunction returns 1, so a function can end by returning either call.
// ExitStatus is left to ReportStepFailure.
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

void ProgramRun::ReportStepFailure(const MessageDef& stepMessage) {
  ExitStatus = 1;
  Report(kNoDiagnostics, nullptr, {Message(stepMessage), Message(msg::QEXS0001)});
}

// Returns what WriteAudit returned, with 0 meaning that the row was not written; ExitStatus is
// untouched in either case.
int ProgramRun::WriteAuditRow(const std::string& fieldName, long long totalRows) {
  // Cut to the column's width before use, so the fallback message below names the field in the
  // same shortened form. For 1250 rows of a field "Inserted" its detail reads "1250; Field name:
  // Inserted***".
  auditRecord.fieldName = std::string(LeadingText(fieldName, kAuditFieldNameWidth));
  auditRecord.totalRows = std::to_string(totalRows);
  auditRecord.integerTotal = "0";
  auditRecord.dollarTotal = "0";
  const int written = WriteAudit(auditRecord);
  if (written == 0) {
    // The count must not vanish with its row: it is kept in the message log,
    // after the driver's reason. The run's outcome does not change.
    Report(kConnectionDiagnostics, &auditRecord.diagnostics,
           {Message(msg::QEXS0203, auditRecord.totalRows + "; Field name: " + auditRecord.fieldName + "***")});
  }
  // Set after the fallback Report, which would otherwise leave its own result here and hide the
  // failed audit row.
  status = written;
  return status;
}

void ProgramRun::WriteProgramEnding() { Report(kNoDiagnostics, nullptr, {Message(msg::QEXI0003)}); }

}  // namespace qex
