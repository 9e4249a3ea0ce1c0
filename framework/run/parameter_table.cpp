/*
 * Builds the parameter table as one constant array and answers lookups on it. Each entry starts
 * with Param, which fills the fields that every row states; chained Row setters add the optional
 * ones, and the closing .def takes out the finished definition. The option-word arrays at the top
 * feed both the table's rows and the exported word lists, so the words that the help shows and the
 * codes that CodeOf derives come from the same place. The lookups are linear scans that change
 * nothing, so they need no order of calls, and the pointers they return lead into the array and
 * stay valid for the whole run.
 */
#include "framework/run/parameter_table.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "framework/text/compare_no_case.h"
#include "framework/text/edit_distance.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

// QEXU004 takes its connection, catalog and schema from its connection
// profile, forces tracing on and messages to the console: the parameters
// for these are not its to read.
constexpr unsigned kAllButProfile = kEveryProgram & ~kQexu004;
// Readers of InTableName and OutTableName. A program outside a row's mask gets no help entry for
// that row, and Start does not check the row's refusal for it.
constexpr unsigned kTableReaders = kQexu001 | kQexbm01 | kQexbm02;
constexpr unsigned kProgressReaders = kQexu001 | kQexu002;

// CodeOf returns the code written beside the word, not its position, so reordering a list changes
// no code. The order does show in the help, where ValueForm joins the words from first to last.
constexpr OptionWord kInsertUpdate[] = {
    {"InsertOnly", 1}, {"InsertThenUpdate", 2}, {"InsertThenDeleteInsert", 3}, {"UpdateThenInsert", 4}};
constexpr OptionWord kDataMovement[] = {{"Unload", 1}, {"Load", 2}, {"Transfer", 3}};
// Serves both SourceDatabase and TargetDatabase, so a word added here is recognised for the input
// and the target side at once.
constexpr OptionWord kDatabaseKind[] = {
    {"SQLSERVER2000", kSqlServer2000}, {"MSACCESS", kMsAccess}, {"ORACLE8", kOracle8}, {"ORACLE9", kOracle9}};
constexpr OptionWord kMessageOutput[] = {
    {"cerr", kConsoleOutput}, {"ErrorFile", kMessageFileOutput}, {"TargetDatabase", kMessageTableOutput}};
constexpr OptionWord kYesNo[] = {{"Yes", 1}, {"No", 0}};
// Coded to suit the derived field, ws_BulkPathOdbc: 1 stands for ODBC only, and 0 for COPY.
constexpr OptionWord kBulkPath[] = {{"ODBC", 1}, {"COPY", 0}};

// N is deduced from the array, so the count follows the list when a word is added: kDataMovement
// gives 3. Only the array's address is kept, so the array must outlive the result; those passed
// here have static storage.
template <std::size_t N>
constexpr OptionWords WordsOf(const OptionWord (&words)[N]) {
  return OptionWords{words, N};
}

// One row of the table, built up by name rather than by position.
struct Row {
  ParameterDef def;

  // Like the other setters, changes a copy and returns it, so the calls can be chained on the
  // temporary that Param returns. Each setter writes fields of its own, so their order in a chain
  // does not matter. 'other' is held as text: the compiler does not check that a row of that name
  // exists.
  constexpr Row DefaultFrom(const char* other) const {
    Row row = *this;
    row.def.defaultFrom = other;
    return row;
  }
  constexpr Row Words(OptionWords words) const {
    Row row = *this;
    row.def.words = words;
    return row;
  }
  // Sets the name and the field together, because EchoParameters finds a row by its code name and
  // then reads the value through 'code'. A row with the one must have the other.
  constexpr Row Code(const char* name, int RunParameters::*code) const {
    Row row = *this;
    row.def.codeName = name;
    row.def.code = code;
    return row;
  }
  // Makes EchoParameters pass the value through MaskConnectionString. A new parameter that holds a
  // connection string needs this call, or the trace shows its text in full.
  constexpr Row Masked() const {
    Row row = *this;
    row.def.connectionString = true;
    return row;
  }
  // Sets both pointers, because Start reads 'refused' in the rows that have a 'refusal'. The
  // address of the message definition is kept, not a copy, so the definition must last as long as
  // the table.
  constexpr Row Seconds(const MessageDef& refusal, bool RunParameters::*refused) const {
    Row row = *this;
    row.def.refusal = &refusal;
    row.def.refused = refused;
    return row;
  }
};

// Leaves the optional fields null, false or empty for the setters to fill. The initialiser goes by
// position, so its order must follow the declaration order in ParameterDef; a field inserted in
// the middle there needs its value at the same place here.
constexpr Row Param(const char* name, unsigned readers, std::size_t width, std::string RunParameters::*field,
                    const char* meaning, const char* defaultText = kNotSet) {
  return Row{ParameterDef{name, readers, width, field, meaning, defaultText, nullptr, OptionWords{}, nullptr, nullptr,
                          false, nullptr, nullptr}};
}

using P = RunParameters;

// The order of the rows has effects beyond the parser: UsageText lists the parameters in it, Start
// reports only the first refused row, and NearestArgumentName settles a tie in favour of the
// earlier row. The default text is wording for the help, such as "the value of InCatalogName, else
// Not Set", and so not always a value that could be assigned to the field.
const ParameterDef kParameters[] = {
    Param("DBConnectionInParameter", kAllButProfile, kConnectionStringWidth, &P::DBConnectionInParameter,
          "ODBC connection string of the source database (QEXU001's unload); also the default of "
          "DBConnectionOutParameter")
        .Masked()
        .def,
    Param("InCatalogName", kAllButProfile, kNameWidth, &P::InCatalogName,
          "catalog of the input table; also the default of OutCatalogName")
        .def,
    Param("InSchemaName", kAllButProfile, kNameWidth, &P::InSchemaName,
          "schema of the input table; also the default of OutSchemaName")
        .def,
    Param("InTableName", kTableReaders, kNameWidth, &P::InTableName,
          "the input table; also the default of OutTableName")
        .def,
    Param("DBConnectionOutParameter", kAllButProfile, kConnectionStringWidth, &P::DBConnectionOutParameter,
          "ODBC connection string of the warehouse: the target, where dw_message_table and dw_audit_table live",
          "the value of DBConnectionInParameter, else Not Set")
        .DefaultFrom("DBConnectionInParameter")
        .Masked()
        .def,
    Param("OutCatalogName", kAllButProfile, kNameWidth, &P::OutCatalogName,
          "catalog of the target tables; also qualifies dw_message_table and dw_audit_table",
          "the value of InCatalogName, else Not Set")
        .DefaultFrom("InCatalogName")
        .def,
    Param("OutSchemaName", kAllButProfile, kNameWidth, &P::OutSchemaName,
          "schema of the target tables; also qualifies dw_message_table and dw_audit_table",
          "the value of InSchemaName, else Not Set")
        .DefaultFrom("InSchemaName")
        .def,
    Param("OutTableName", kTableReaders, kNameWidth, &P::OutTableName,
          "the output table: the table QEXU001 loads, the batch control table of QEXBM01 and QEXBM02",
          "the value of InTableName, else Not Set")
        .DefaultFrom("InTableName")
        .def,
    Param("WorkFileName", kQexu001, kFileNameWidth, &P::WorkFileName,
          "the work file that the unload writes and the load reads (required)")
        .def,
    Param("InsertUpdateOption", kQexu001, kOptionWidth, &P::InsertUpdateOption,
          "load policy: what a record whose key is already in the output table does", "InsertOnly")
        .Words(WordsOf(kInsertUpdate))
        .Code("ws_InsertUpdateOption", &P::ws_InsertUpdateOption)
        .def,
    Param("KeyColumns", kQexu001, kOptionWidth, &P::KeyColumns,
          "the output table's columns that identify a row, comma-separated, or PrimaryKey for the table's "
          "declared primary key; Not Set: the columns named PK_...")
        .def,
    Param("DataMovementOption", kQexu001, kOptionWidth, &P::DataMovementOption,
          "what the run does", "Transfer")
        .Words(WordsOf(kDataMovement))
        .Code("ws_DataMovementOption", &P::ws_DataMovementOption)
        .def,
    Param("SQLFileName", kQexu002, kFileNameWidth, &P::SQLFileName, "the SQL script to run (required)").def,
    Param("LoadFactTable", kQexu001, kShortOptionWidth, &P::LoadFactTable,
          "Yes: the work file's DK_ columns fill the output table's PK_ key columns; No (the default): not")
        .Words(WordsOf(kYesNo))
        .Code("ws_LoadFactTable", &P::ws_LoadFactTable)
        .def,
    Param("DebugLevel", kAllButProfile, kShortOptionWidth, &P::DebugLevel,
          "above 0: the parameters and a Begin and End line of every step on standard output", "0")
        .Code("ws_DebugLevel", &P::ws_DebugLevel)
        .def,
    Param("SourceDatabase", kQexu001, kShortOptionWidth, &P::SourceDatabase,
          "how the input table is named: SQLSERVER2000 catalog.schema.table, MSACCESS the table alone, "
          "ORACLE8 and ORACLE9 schema.table",
          "SQLSERVER2000")
        .Words(WordsOf(kDatabaseKind))
        .Code("ws_SourceDataBase", &P::ws_SourceDataBase)
        .def,
    Param("TargetDatabase", kEveryProgram, kShortOptionWidth, &P::TargetDatabase,
          "how the target tables and the message and audit tables are named: SQLSERVER2000 catalog.schema.table, "
          "MSACCESS the table alone, ORACLE8 and ORACLE9 schema.table",
          "SQLSERVER2000")
        .Words(WordsOf(kDatabaseKind))
        .Code("ws_TargetDataBase", &P::ws_TargetDataBase)
        .def,
    Param("DDLDialect", kQexu003 | kQexu004, kShortOptionWidth, &P::DDLDialect,
          "PostgreSQL, MariaDB or SQLite (any letter case): scripts that run as they are on that database; "
          "any other value is refused",
          "the program's own scripts")
        .def,
    Param("ErrorMessageFileName", kAllButProfile, kFileNameWidth, &P::ErrorMessageFileName,
          "the message file that ErrorMessageOutput=ErrorFile appends to")
        .def,
    Param("ErrorMessageOutput", kAllButProfile, kShortOptionWidth, &P::ErrorMessageOutput,
          "where messages go: standard error, the message file, or rows of dw_message_table", "cerr")
        .Words(WordsOf(kMessageOutput))
        .Code("ws_ErrorMessageOutput", &P::ws_ErrorMessageOutput)
        .def,
    Param("Audit", kEveryProgram, kShortOptionWidth, &P::Audit,
          "Yes: the run's counts as rows of dw_audit_table at its end; No: none", "No")
        .Words(WordsOf(kYesNo))
        .Code("ws_Audit", &P::ws_Audit)
        .def,
    Param("CommitInterval", kQexu001, kShortOptionWidth, &P::CommitInterval,
          "records per transaction of the load, a whole number; below 2 every statement commits on its own", "1")
        .Code("ws_CommitInterval", &P::ws_CommitInterval)
        .def,
    Param("RejectFileName", kQexu001, kFileNameWidth, &P::RejectFileName,
          "the file that takes the records the load cannot load, as a work file to mend and load again; "
          "Not Set: the load stops at the first such record")
        .def,
    Param("MaxErrors", kQexu001, kShortOptionWidth, &P::MaxErrors,
          "records the load may reject into RejectFileName before it stops, a whole number", "10")
        .def,
    Param("FirstRecord", kQexu001, kShortOptionWidth, &P::FirstRecord,
          "the record of the work file the load starts with (1 is the first line after the header), "
          "a whole number; the records before it are read, not loaded; Resume: the record after the last "
          "one CheckpointTable holds as committed",
          "1")
        .def,
    Param("CheckpointTable", kQexu001, kNameWidth, &P::CheckpointTable,
          "a table of the target (share/sql/<database>/checkpoint_table.sql) into which every commit of the "
          "load writes how far it got, in the same transaction; FirstRecord=Resume goes on from there",
          "none: no checkpoint")
        .def,
    Param("LastRecord", kQexu001, kShortOptionWidth, &P::LastRecord,
          "the last record of the work file the load loads, a whole number from FirstRecord to the work file's "
          "count of records; the records after it are not read",
          "the work file's last record")
        .def,
    Param("BulkPath", kQexu001, kShortOptionWidth, &P::BulkPath,
          "ODBC: PostgreSQL data moves through ODBC only; COPY: through COPY where its result is that of "
          "the ODBC path",
          "COPY")
        .Words(WordsOf(kBulkPath))
        .Code("ws_BulkPathOdbc", &P::ws_BulkPathOdbc)
        .def,
    Param("QueryTimeout", kEveryProgram, kShortOptionWidth, &P::QueryTimeout,
          "seconds any one database call may take, a whole number up to 2147483; 0: no limit", "0")
        .Code("ws_QueryTimeout", &P::ws_QueryTimeout)
        .Seconds(msg::QEXS0210, &P::queryTimeoutRefused)
        .def,
    Param("Progress", kProgressReaders, kShortOptionWidth, &P::Progress,
          "No: no status line on a terminal's standard error (never one elsewhere)", "Yes")
        .Words(WordsOf(kYesNo))
        .Code("ws_Progress", &P::ws_Progress)
        .def,
    Param("ProgressInterval", kProgressReaders, kShortOptionWidth, &P::ProgressInterval,
          "seconds between progress messages of a long step, which then ends with a summary message, "
          "a whole number up to 2147483; 0: none",
          "0")
        .Code("ws_ProgressInterval", &P::ws_ProgressInterval)
        .Seconds(msg::QEXS0204, &P::progressIntervalRefused)
        .def,
    // Read as the whole seconds are: digits only, up to the same bound.
    Param("Retries", kQexu001, kShortOptionWidth, &P::Retries,
          "times a group (or a record, without CommitInterval) and an audit row that met a deadlock, "
          "serialization failure, lock wait time-out or cluster conflict are rolled back and tried again, "
          "after pauses from 0.1 s doubling to 3.2 s, a whole number; 0: none",
          "0")
        .Code("ws_Retries", &P::ws_Retries)
        .Seconds(msg::QEXS0310, &P::retriesRefused)
        .def,
};

}  // namespace

// These constants are visible to other source files only through the extern declarations in the
// header, since a const at namespace scope otherwise has internal linkage. Their initialisers are
// constant expressions, so they are ready before any dynamic initialisation runs.
const OptionWords kInsertUpdateWords = WordsOf(kInsertUpdate);
const OptionWords kDataMovementWords = WordsOf(kDataMovement);
const OptionWords kDatabaseKindWords = WordsOf(kDatabaseKind);
const OptionWords kMessageOutputWords = WordsOf(kMessageOutput);
const OptionWords kYesNoWords = WordsOf(kYesNo);
const OptionWords kBulkPathWords = WordsOf(kBulkPath);

// The first matching word wins. With kDataMovementWords, "load" gives 2, while "Move" gives
// 'initial', as does any text with an empty list. A caller cannot tell an unknown word from one
// whose own code equals 'initial', so a check for unknown words has to be made separately.
int CodeOf(std::string_view text, OptionWords words, int initial) {
  for (const OptionWord& word : words) {
    if (EqualsNoCase(text, word.word)) return word.code;
  }
  return initial;
}

// The array has no end marker, so the returned pointer is of use only together with 'count', which
// is overwritten whatever it held before.
const ParameterDef* ParameterTable(std::size_t& count) {
  count = std::size(kParameters);
  return kParameters;
}

// Null does not by itself mean that a name is unknown: the QEXF0nnFileName names are not in the
// table and give null here too. The result points into the table and is not the caller's to free.
const ParameterDef* FindParameter(std::string_view name) {
  for (const ParameterDef& def : kParameters) {
    if (EqualsNoCase(name, def.name)) return &def;
  }
  return nullptr;
}

std::vector<std::string> FileParameterNames() {
  std::vector<std::string> names;
  // The extra "0" pads one-digit numbers, so that all names have the same length: 1 gives
  // QEXF001FileName and 10 gives QEXF010FileName.
  for (int i = 1; i <= 10; ++i) names.push_back("QEXF0" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "FileName");
  return names;
}

// Measures the distance from the name to every known one, the file parameters included, and keeps
// the closest within the limit.
std::string NearestArgumentName(std::string_view name) {
  std::vector<std::string> known = FileParameterNames();
  for (const ParameterDef& def : kParameters) known.emplace_back(def.name);
  // Two edits, or one in five characters of a longer name (OutputTableName
  // is three from OutTableName).
  const std::size_t near = std::max<std::size_t>(2, name.size() / 5);
  std::string nearest;
  // Starts one past the limit, so that a candidate at exactly 'near' edits passes the strict test
  // below and a farther one does not. OutputTableName has 15 characters, so 'near' is 3 and 'best'
  // starts at 4: OutTableName, 3 edits away, is accepted. A name of 14 characters or fewer is
  // allowed 2 edits.
  std::size_t best = near + 1;
  for (const std::string& candidate : known) {
    const std::size_t distance = EditDistanceNoCase(name, candidate);
    // Strictly smaller, so among equally near candidates the first one stays: a file parameter
    // before a table row, then the earlier row.
    if (distance < best) {
      best = distance;
      nearest = candidate;
    }
  }
  return nearest;
}

const ParameterDef* FindParameterByCode(std::string_view codeName) {
  for (const ParameterDef& def : kParameters) {
    // The letter case counts here, unlike in FindParameter: "ws_TargetDataBase" is found,
    // "ws_TargetDatabase" is not. The null test must come first, because rows without a derived
    // code have no name, and comparing a string_view with a null pointer is undefined.
    if (def.codeName != nullptr && codeName == def.codeName) return &def;
  }
  return nullptr;
}

}  // namespace qex
