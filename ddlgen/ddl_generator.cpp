/*
 * Writes a table script and a view script for the selected rows of dw_ddl_gen_table. Run settles
 * the parameters, the optional profile and the dialect, opens two connections and checks both
 * metadata tables, then walks the selection on one connection while the columns of the current
 * table are read on the other. For each row the table is read into table_, its columns into
 * columns_, and only then are the scripts opened and written. A table that fails sets the exit
 * status and the walk goes on.
 */
#include "ddlgen/ddl_generator.h"

#include <cstring>

#include "ddlgen/connection_profile.h"
#include "ddlgen/ddl_dialect_of.h"
#include "ddlgen/ddl_scripts.h"
#include "framework/run/mask_connection_string.h"
#include "ddlgen/script_paths.h"

namespace qex {
namespace {

constexpr int kConnectionTimeoutSeconds = 15;

}  // namespace

// Both script files are reused from table to table and only their fileName changes, so the mode is
// set once here.
DdlGenerator::DdlGenerator(const DdlVariant& variant)
    : variant_(variant), dialect_(variant.dialect), run_(variant.program) {
  tableScript_.mode = LineFile::kOutput;
  viewScript_.mode = LineFile::kOutput;
}

int DdlGenerator::Run(int argc, char** argv) {
  if (run_.AnswersInfoRequest(argc, argv, ProfileNote())) return 0;
  if (!run_.ParseArguments(argc, argv)) return 1;
  // The profile overrides the parsed arguments and must be in place before Start is given the
  // names of the connection, catalog and schema parameters.
  if (variant_.defaultProfilePath != nullptr && !ApplyProfile()) return 1;
  if (!run_.Start({"DBConnectionOutParameter", "OutCatalogName", "OutSchemaName"})) return 1;
  if (!PickDialect()) return 1;

  if (f1000_initialise_part1() == 0) {
    run_.ReportStepFailure(msg::QEXS0138);
    return 1;
  }
  // Emplaced only once both connections are up. Each statement has a connection of its own,
  // because the selection is still open while columns are queried.
  tableStatement_.emplace(tableConnection_);
  columnsStatement_.emplace(columnsConnection_);
  if (f1000_initialise_part2() == 0) {
    run_.ReportStepFailure(msg::QEXS0117);
    ReleaseStatements();
    return 1;
  }

  DBStatement& selection = *tableStatement_;
  statementText_ = "SELECT * FROM " + selection.qualifiedName + " where process_row = 'y' or process_row = 'Y'";
  if (!selection.OpenQuery(statementText_)) {
    run_.ExitStatus = 1;
    run_.FailFunction(kStatementDiagnostics, &selection.diagnostics, Message(msg::QEXS0137, statementText_ + "***"));
    ReleaseStatements();
    return 1;
  }
  // A stop signal ends the run between tables: every script written is whole.
  for (bool onRow = true; onRow && !run_.StopsHere(msg::QEXS0305, StopPlace());) {
    // OpenQuery has already put the first row in columns, so each pass processes before it
    // fetches. The count goes up first and includes tables that then fail.
    ++tablesRead_;
    if (f3000_process_table_record() == 0) run_.ExitStatus = 1;
    onRow = selection.FetchNext();
    // FetchNext returns false both at the end and on an error; endOfData tells them apart.
    if (!onRow && !selection.endOfData) run_.ExitStatus = 1;
  }
  ReleaseStatements();

  f4000_eoj();
  run_.EndProgram();
  return run_.ExitStatus;
}

std::string DdlGenerator::ProfileNote() const {
  if (variant_.defaultProfilePath == nullptr) return std::string();
  // The qex:: is needed: inside the class the bare name finds this member, which takes no
  // argument.
  return qex::ProfileNote(ConnectionProfilePath(variant_.defaultProfilePath));
}

bool DdlGenerator::ApplyProfile() {
  const std::string path = ConnectionProfilePath(variant_.defaultProfilePath);
  ConnectionProfile profile;
  if (const auto refusal = ReadConnectionProfile(path, profile)) {
    // Before the start the console is the only destination, as the
    // profile would have forced it anyway.
    MessageRecord console;
    console.programName = run_.ProgramName;
    console.functionName = run_.FunctionName;
    console.output = kConsoleOutput;
    console.messageCount = 2;
    console.messages[0] = *refusal;
    console.messages[1] = Message(msg::QEXS0001);
    WriteMessages(console);
    run_.ExitStatus = 1;
    return false;
  }
  ApplyConnectionProfile(profile, run_.parameters);
  return true;
}

// Runs before f1000_initialise_part1 connects, so an unknown word ends the run with no metadata
// read and no script touched.
bool DdlGenerator::PickDialect() {
  const std::string& word = run_.parameters.DDLDialect;
  if (const auto dialect = DdlDialectOf(word, variant_.dialect)) {
    dialect_ = *dialect;
    return true;
  }
  run_.Report(kNoDiagnostics, nullptr, {Message(msg::QEXS0251, word + "***"), Message(msg::QEXS0001)});
  run_.ExitStatus = 1;
  return false;
}

int DdlGenerator::f1000_initialise_part1() {
  run_.BeginFunction("f1000_initialise_part1");
  for (DBConnection* connection : {&tableConnection_, &columnsConnection_}) {
    connection->SetConnectionTimeout(kConnectionTimeoutSeconds);
    connection->queryTimeout = run_.parameters.ws_QueryTimeout;
  }
  const std::string& connectionString = run_.parameters.DBConnectionOutParameter;
  for (DBConnection* connection : {&tableConnection_, &columnsConnection_}) {
    if (!connection->Connect(connectionString)) {
      return run_.FailFunction(kConnectionDiagnostics, &connection->diagnostics,
                               Message(msg::QEXS0010, MaskConnectionString(connectionString) + "***"));
    }
  }
  return run_.EndFunction();
}

int DdlGenerator::f1000_initialise_part2() {
  run_.BeginFunction("f1000_initialise_part2");
  const RunParameters& p = run_.parameters;
  // Read once per run; WriteScripts passes this list along with each table. A dialect without the
  // query leaves it unused.
  if (dialect_.storageNamesQuery != nullptr) {
    storageNames_ = ReadStorageNames(tableConnection_, dialect_.storageNamesQuery);
  }
  const std::pair<DBStatement*, const char*> tables[] = {{&*tableStatement_, "dw_ddl_gen_table"},
                                                         {&*columnsStatement_, "dw_ddl_gen_columns"}};
  for (const auto& [statement, name] : tables) {
    statement->NameTable(p.OutCatalogName, p.OutSchemaName, name, NamingOf(p.ws_TargetDataBase));
  }
  // Kept in the order of 'tables': index 0 reports dw_ddl_gen_table with QEXS0135, index 1
  // dw_ddl_gen_columns with QEXS0136.
  const MessageDef* failures[] = {&msg::QEXS0135, &msg::QEXS0136};
  for (std::size_t i = 0; i < 2; ++i) {
    DBStatement& statement = *tables[i].first;
    statementText_ = "SELECT * FROM " + statement.qualifiedName;
    if (!statement.ExecuteAndTestColumns(statementText_)) {
      return run_.FailOnTable(kStatementDiagnostics, &statement.diagnostics,
                              Message(*failures[i], statementText_ + "***"), statement.name(), TableSide::kOutput);
    }
  }
  return run_.EndFunction();
}

int DdlGenerator::f3000_process_table_record() {
  run_.BeginFunction("f3000_process_table_record");
  if (const auto refusal = ReadDdlTable(tableStatement_->columns, table_)) {
    return run_.FailFunction(kNoDiagnostics, nullptr, *refusal);
  }
  // Both helpers report their own failures, so a plain 0 is passed on without a second message.
  if (ReadColumnRows() == 0) return 0;
  if (WriteScripts() == 0) return 0;
  return run_.EndFunction();
}

// Reads every column row of the table, or none: a script written from part
// of a table's columns would be a wrong table.
int DdlGenerator::ReadColumnRows() {
  DBStatement& statement = *columnsStatement_;
  statementText_ = ColumnsQuery(statement.qualifiedName);
  const std::string quoted = QuotedColumnsQuery(statementText_, table_.table_name);
  columns_.clear();
  if (!statement.OpenQuery(statementText_, {table_.table_name})) {
    run_.FailFunction(kStatementDiagnostics, &statement.diagnostics, Message(msg::QEXS0139, quoted + "***"));
    statement.Release();
    return 0;
  }
  std::optional<MessageLine> refusal;
  bool onRow = true;
  while (onRow) {
    // Getting here with a full list means one more row is waiting, so exactly kMaxDdlColumns
    // columns pass and the next one is refused.
    if (columns_.size() == kMaxDdlColumns) {
      refusal = Message(msg::QEXS0241, table_.table_name + "***");
      break;
    }
    DdlColumn column;
    refusal = ReadDdlColumn(statement.columns, table_.table_name, column);
    if (refusal) break;
    columns_.push_back(std::move(column));
    onRow = statement.FetchNext();
  }
  // Without a refusal the loop ended on a false FetchNext; unless that was the end of the data,
  // the columns are incomplete and the table is given up.
  if (!refusal && !statement.endOfData) {
    run_.FailFunction(kStatementDiagnostics, &statement.diagnostics, Message(msg::QEXS0240, quoted + "***"));
    statement.Release();
    return 0;
  }
  // Released on each way out, since the next table opens its query on the same statement.
  statement.Release();
  if (refusal) return run_.FailFunction(kNoDiagnostics, nullptr, *refusal);
  return 1;
}

int DdlGenerator::WriteScripts() {
  // Checked before either file is touched: both stay as they were.
  if (NameSameFile(table_.table_ddl_file, table_.view_ddl_file)) {
    return run_.FailFunction(kNoDiagnostics, nullptr,
                             Message(msg::QEXS0250, table_.table_name + ", table script: " + table_.table_ddl_file +
                                                        ", view script: " + table_.view_ddl_file + "***"));
  }
  tableScript_.fileName = table_.table_ddl_file;
  if (!tableScript_.Open()) {
    return run_.FailFunction(kNoDiagnostics, nullptr, Message(msg::QEXS0140, tableScript_.NameAndReason() + "***"));
  }
  viewScript_.fileName = table_.view_ddl_file;
  if (!viewScript_.Open()) {
    tableScript_.Abandon();  // the table's earlier table script stays as it was
    return run_.FailFunction(kNoDiagnostics, nullptr, Message(msg::QEXS0141, viewScript_.NameAndReason() + "***"));
  }
  const std::string& schema = run_.parameters.OutSchemaName;
  // Only the table script gets the adjusted copy; the view script is built from table_ as read.
  const DdlTable scriptTable =
      dialect_.storageNamesQuery != nullptr ? WithKnownStorage(table_, storageNames_) : table_;
  for (const std::string& line : TableScriptLines(schema, scriptTable, columns_, dialect_)) {
    tableScript_.WriteText(line);
  }
  for (const std::string& line : ViewScriptLines(schema, table_, columns_, dialect_)) viewScript_.WriteText(line);

  // A script cut short by a failed write must not pass for a whole one. A
  // script that replaces a file leaves the earlier file then; a device or a
  // FIFO keeps what reached it.
  std::vector<MessageLine> failures;
  // Both are closed even if the first fails, so that the second is not left open for the next
  // table and both reasons can be reported.
  for (LineFile* script : {&tableScript_, &viewScript_}) {
    if (!script->Close()) {
      failures.push_back(Message(script->inPlace() ? msg::QEXS0245 : msg::QEXS0254,
                                 script->fileName + ": " + std::strerror(script->errorNumber()) + "***"));
    }
  }
  if (failures.empty()) return 1;
  if (failures.size() == 1) return run_.FailFunction(kNoDiagnostics, nullptr, failures[0]);
  // With two failures the report is made directly, so the zero status is set here by hand.
  run_.Report(kNoDiagnostics, nullptr, {failures[0], failures[1], Message(msg::QEXS0001)});
  run_.status = 0;
  return 0;
}

// Evaluated whenever the loop checks for a stop, so it gives the tables taken up so far, failed
// ones included: with tablesRead_ at 3 it says "after 3 of the selected tables".
std::string DdlGenerator::StopPlace() const {
  return "; it stopped between tables, after " + std::to_string(tablesRead_) + " of the selected tables";
}

// Ends both statements; the 'selection' reference in Run is invalid afterwards.
void DdlGenerator::ReleaseStatements() {
  tableStatement_.reset();
  columnsStatement_.reset();
}

// Reached only by runs that got as far as the table loop; the earlier returns in Run write no
// audit row.
int DdlGenerator::f4000_eoj() {
  run_.BeginFunction("f4000_eoj");
  if (run_.parameters.ws_Audit == 1) run_.WriteAuditRow("Num Records Read from dw ddl gen table:", tablesRead_);
  run_.WriteProgramEnding();
  return run_.EndFunction();
}

}  // namespace qex
