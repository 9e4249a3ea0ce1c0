// The run parameters: every program's whole configuration, parsed from its
// name=value arguments.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "framework/odbc/table_name.h"

namespace qex {

// The codes of the SourceDatabase and TargetDatabase words, as the trace
// echo shows them; the form of a table's name is what they decide.
enum DatabaseKind { kSqlServer2000 = 1, kMsAccess = 2, kOracle8 = 3, kOracle9 = 4 };
enum MessageOutput { kConsoleOutput = 1, kMessageFileOutput = 2, kMessageTableOutput = 3 };

inline constexpr const char* kNotSet = "Not Set";

struct RunParameters {
  std::string DBConnectionInParameter = kNotSet;
  std::string InCatalogName = kNotSet;
  std::string InSchemaName = kNotSet;
  std::string InTableName = kNotSet;
  std::string DBConnectionOutParameter = kNotSet;
  std::string OutCatalogName = kNotSet;
  std::string OutSchemaName = kNotSet;
  std::string OutTableName = kNotSet;
  std::string WorkFileName = kNotSet;
  std::string InsertUpdateOption = kNotSet;
  std::string DataMovementOption = kNotSet;
  std::vector<std::string> QEXFFileNames = std::vector<std::string>(10, kNotSet);  // 001..010
  std::string SQLFileName = kNotSet;
  std::string LoadFactTable = kNotSet;
  std::string DebugLevel = kNotSet;
  std::string SourceDatabase = kNotSet;
  std::string TargetDatabase = kNotSet;
  // The database whose own DDL the generators write; not set: the program's.
  std::string DDLDialect = kNotSet;
  std::string ErrorMessageFileName = kNotSet;
  std::string ErrorMessageOutput = kNotSet;
  std::string Audit;
  // Records per transaction of a load; below 2 each statement is committed
  // on its own.
  std::string CommitInterval = kNotSet;
  // Seconds any one database call may take, in every program; 0 (the
  // default): no limit.
  std::string QueryTimeout = kNotSet;
  // "No" keeps the status line off a terminal; ProgressInterval seconds
  // between progress messages of a long step.
  std::string Progress = kNotSet;
  std::string ProgressInterval = kNotSet;
  // A load's file that takes the records it cannot load, the number of them
  // it may reject before it stops, and the records of its input it starts and
  // ends with.
  std::string RejectFileName = kNotSet;
  std::string MaxErrors = kNotSet;
  std::string FirstRecord = kNotSet;
  std::string LastRecord = kNotSet;
  // The target's table that each commit of a load writes its progress into,
  // from which FirstRecord=Resume takes a killed load up again.
  std::string CheckpointTable = kNotSet;
  // The load's key columns in place of the PK_ ones: names, or PrimaryKey.
  std::string KeyColumns = kNotSet;
  // The way to bulk data on PostgreSQL: ODBC forces the ODBC path; otherwise
  // COPY through libpq wherever its result is that of the ODBC path.
  std::string BulkPath = kNotSet;
  // How often a group or record (and an audit row) that met a transient
  // conflict is tried again before its failure stands.
  std::string Retries = kNotSet;

  int ws_InsertUpdateOption = 1;
  int ws_DataMovementOption = 1;
  int ws_SourceDataBase = kSqlServer2000;
  int ws_TargetDataBase = kSqlServer2000;
  int ws_ErrorMessageOutput = kConsoleOutput;
  int ws_DebugLevel = 0;
  int ws_LoadFactTable = 0;
  int ws_Audit = 0;
  int ws_CommitInterval = 1;
  int ws_QueryTimeout = 0;  // 0 also while QueryTimeout is not a valid value
  int ws_Progress = 1;
  int ws_ProgressInterval = 0;  // 0 also while ProgressInterval is not a valid value
  int ws_BulkPathOdbc = 0;  // 1: BulkPath=ODBC
  int ws_Retries = 0;  // 0 also while Retries is not a valid value

  // Set when the text of a whole-number parameter is none of its form (its
  // code then keeps its default). The parser decides it once; the programs
  // that read the parameter refuse it: QueryTimeout, ProgressInterval and
  // Retries at their start, CommitInterval in QEXU001 before any work.
  bool commitIntervalRefused = false;
  bool queryTimeoutRefused = false;
  bool progressIntervalRefused = false;
  bool retriesRefused = false;

  // The arguments as typed, masked, each followed by "::", after a leading "::".
  std::string SubmittedParameters = "::";
};

// Why a command line was refused before any work started.
struct ArgumentRefusal {
  std::string messageNumber;  // a catalogue number
  std::string detail;         // appended to the catalogue text
};

// Parses the arguments (without the program name). Returns a refusal when an
// argument does not fit the argument tables or a value is longer than its
// parameter's width; the parameters are then not to be used. 'program' (a
// ProgramBit of parameter_table.h) keeps only the values of the parameters
// that program reads: the others stay at their defaults, as if not given,
// though their widths are checked all the same. By default every value is kept.
std::optional<ArgumentRefusal> ParseRunParameters(const std::vector<std::string>& arguments,
                                                  RunParameters& parameters, unsigned program = ~0u);

// Whether a parameter's text gives no value: "Not Set" (any letter case),
// or blank, as a job template may leave it.
bool NotGiven(const std::string& value);

// The form of a table's name a database kind (ws_SourceDataBase,
// ws_TargetDataBase) gives; a code no word has gives catalog.schema.table.
TableNaming NamingOf(int databaseKind);

// The largest number of seconds a whole-seconds parameter (QueryTimeout,
// ProgressInterval) takes: its milliseconds fit a signed 32-bit number, as
// the servers' own statement time-outs count them.
inline constexpr int kMaxQueryTimeoutSeconds = 2147483;

// The seconds such a text gives (0 when not set), or none when it is not a
// whole number from 0 to kMaxQueryTimeoutSeconds.
std::optional<int> WholeSeconds(const std::string& text);
inline std::optional<int> QueryTimeoutSeconds(const std::string& text) { return WholeSeconds(text); }

}  // namespace qex
