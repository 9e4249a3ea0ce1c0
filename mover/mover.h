// QEXU001, the table data mover: unloads a table into a work file, loads a
// work file into a table under one of four insert/update policies, or both
// in one run (Transfer), possibly between two different databases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "framework/run/program_run.h"
#include "framework/run/progress_meter.h"
#include "mover/checkpoint.h"
#include "mover/mover_program.h"
#include "mover/reject_file.h"
#include "mover/restart_point.h"
#include "mover/work_file/work_file.h"
#include "mover/table/insert_update_policy.h"
#include "mover/table/key_columns.h"

namespace qex {

class BulkUnload;
struct RowRefusal;

enum DataMovement { kUnload = 1, kLoad = 2, kTransfer = 3 };

// The run counters reported by the end of job (32-bit, as the audit rows).
struct MoverCounters {
  std::int32_t readFromInTable = 0;
  std::int32_t writtenToWorkFile = 0;
  std::int32_t readFromWorkFile = 0;
  std::int32_t insertedToOutTable = 0;
  std::int32_t updatedInOutTable = 0;
  std::int32_t deletedFromOutTable = 0;
  std::int32_t rejectedToRejectFile = 0;
};

class Mover {
 public:
  int Run(int argc, char** argv);

  // The steps; each returns 1 on success, 0 after its failure report.
  int f1000_unload_table();
  int f2000_load_table();
  int f4000_eoj();

  ProgramRun run{kMoverProgram};
  DBConnection source;
  DBConnection target;
  WorkFile workFile;
  MoverCounters counters;
  std::string inTableName;   // qualified; empty until the unload built it
  std::string outTableName;  // qualified; empty until the load built it
  ProgressMeter progress{run};  // one Tick per record of the unload and the load

  // Bad records and restarts: the reject file (open from the start of a run
  // that loads with RejectFileName to its end) and where a stopped load can
  // be taken up again.
  RejectFile rejects;
  RestartPoint restart;

 private:
  // What the unload and the load have done so far (progress_figures.cpp).
  ProgressFigures UnloadFigures() const;
  ProgressFigures LoadFigures() const;

  // How the steps' connections read results: streamed, for tables of any
  // size, beside the writers of the message table where messages go there.
  Streaming StepStreaming() const;
  // MaxErrors, FirstRecord and LastRecord as numbers, RejectFileName apart
  // from the work file, the reject file created, emptied or continued: false
  // after the refusal.
  bool CheckLoadOptions();
  // A FirstRecord or LastRecord beyond the work file's last record: the
  // refusal's message, its value in 'value'; null when the file reaches both.
  const MessageDef* RecordBeyondWorkFile(std::string& value) const;
  // The unload's parts: the columns' names a load can take, the work file
  // begun with its header (false after a failure's report), a row it
  // cannot carry, the end of the step.
  bool AcceptColumnNames(const ColumnSet& columns);
  bool StartWorkFile(const ColumnSet& columns);
  int RefuseRow(const RowRefusal& refusal, const ColumnSet& columns);
  int EndUnload(DBStatement& statement, ProgressStep& step);
  int UnloadByBulkPath(BulkUnload& bulk, DBStatement& statement, const std::string& selectText);
  // The load's parts (load.cpp); each is false once the load stops, after
  // the failure's report. The records of the work file from the current
  // one on, record by record or in groups (grouped_load.h):
  struct RecordStatements;
  class GroupedLoad;
  // The restart message of the load as it stands.
  MessageLine RestartMessage();
  bool ChooseKeys(const DBStatement& described, InsertUpdatePolicy policy, KeyColumnChoice& keyColumns);
  bool LoadRecords(RecordStatements& statements);
  // One record, from the work file or its group, each statement committed
  // on its own: loaded, or rejected.
  bool LoadRecord(RecordStatements& statements, const ColumnSet& record);
  // The same, where a statement of the record that met a transient conflict
  // (nothing of the record kept) has the record tried again, up to Retries
  // times, each retry reported (conflict_retry.cpp).
  bool LoadRecordRetried(RecordStatements& statements, const ColumnSet& record);
  bool LoadInsertFirst(RecordStatements& statements, const ColumnSet& record);
  bool LoadUpdateFirst(RecordStatements& statements, const ColumnSet& record);
  bool DeleteAndInsertAgain(RecordStatements& statements);
  // A failure that stops the step: the message quoting the value, then QEXS0001.
  int FailStep(int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message,
               const std::string& value);
  // The record being loaded failed at a statement on the output table: the
  // message quoting the table and, where the statement refused a value
  // before sending it, what was wrong with the value (its column, its
  // length). Then, where the fault is the record's own (and 'mayReject'),
  // the record goes to the reject file and the load goes on (true); else
  // QEXS0001 and the load stops (false).
  bool RecordFailed(int diagnosticSource, const DiagnosticSlots* slots, const MessageDef& message,
                   const DBStatement& statement, bool mayReject = true);
  // The record into the reject file, reported after the failure's lines;
  // false when the load must stop (the file cannot take it, MaxErrors passed).
  bool RejectRecord(int diagnosticSource, const DiagnosticSlots* slots, std::vector<MessageLine> lines);
  // A stop signal came (signal_stop.cpp): the unload abandons its new work
  // file (0); the load stops before record 'next', of which nothing was
  // committed (false).
  int StopUnload();
  bool StopLoad(long long next);
  // After the record being loaded: whether the work file holds more.
  bool RecordsAfterCurrent();
  // The work-file number of the record that the last read delivered.
  long long RecordNumber() const { return static_cast<long long>(workFile.linesRead) - 1; }
  // A work-file line that could not be read as a record: what is wrong with
  // it (when the reader could tell), then QEXS0018 and QEXS0001.
  int FailWorkFileRead();
  // CheckpointTable (checkpoint_steps.cpp); each is false once the load
  // stops, after the failure's report. The checkpoint begun, or read by a
  // Resume (which sets where the load goes on, its counts and reject file).
  bool StartCheckpoint(const std::string& headerLine, const DBStatement& insert);
  CheckpointState CheckpointNow(long long lastRecord) const;
  // A record's statements and its checkpoint as one transaction: begun,
  // rolled back (false when that failed), and the checkpoint written and
  // committed once the record is loaded or rejected; after the last record
  // of a run of them, auto-commit again.
  bool BeginRecordTransaction();
  bool EndRecordTransaction();
  bool CommitRecord();
  bool LeaveRecordTransactions();
  // The load ended well: its checkpoint says so.
  void FinishCheckpoint();

  long long maxErrors_ = 10;
  long long firstRecord_ = 1;
  long long lastRecord_ = 0;                    // 0: to the work file's end
  long long loadingRecord_ = 0;                 // the record being loaded,
  const std::string* loadingLine_ = nullptr;    // its line as the work file held it
  long long groupFirst_ = 0;                    // the group being loaded: its first record,
  long long groupEnd_ = 0;                      // the record after its last,
  bool commitFailed_ = false;                   // and whether a commit of it failed
  bool replaying_ = false;                      // a group goes again record by record,
  std::size_t replayLeft_ = 0;                  // with this many records after the current
  int recordRetriesLeft_ = 0;                   // retries the record being loaded may take,
  bool recordConflicted_ = false;               // whether its try ended on a conflict, unreported,
  int conflictSource_ = kNoDiagnostics;         // and that conflict's diagnostics
  DiagnosticSlots conflict_;
  Checkpoint checkpoint_{target};               // CheckpointTable, once the load configured it
  bool resume_ = false;                         // FirstRecord=Resume
  bool checkpointDone_ = false;                 // the checkpoint resumed marks the load done
  bool recordTransaction_ = false;              // records' transactions: auto-commit is off
};

}  // namespace qex
