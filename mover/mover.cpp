#include "mover/mover.h"

#include <cstring>
#include <optional>

#include "framework/text/compare_no_case.h"
#include "framework/text/whole_number.h"
#include "mover/work_file/work_file.h"

namespace qex {
namespace {

constexpr long long kDefaultMaxErrors = 10;

// MaxErrors, FirstRecord and LastRecord: digits only, counted up to far beyond any
// count of records (a larger number stands for "more than any").
constexpr WholeNumberForm kRecordCount{false, false, false, 1LL << 50};

bool Given(const std::string& value) { return !EqualsNoCase(value, kNotSet); }

// The word of FirstRecord that goes on from CheckpointTable.
constexpr const char* kResume = "Resume";

}  // namespace

Streaming Mover::StepStreaming() const {
  // A message's row written while a step reads would wait for the read
  // lock a stepped SQLite result holds, where both are the same file.
  return run.parameters.ws_ErrorMessageOutput == kMessageTableOutput ? Streaming::kBesideWriters
                                                                       : Streaming::kAlways;
}

bool Mover::CheckLoadOptions() {
  const RunParameters& p = run.parameters;
  const auto refuse = [&](const MessageDef& message, const std::string& value) {
    run.Report(kNoDiagnostics, nullptr, {Message(message, value + "***"), Message(msg::QEXS0001)});
    return false;
  };
  maxErrors_ = kDefaultMaxErrors;
  if (Given(p.MaxErrors)) {
    const std::optional<long long> number = ReadWholeNumber(p.MaxErrors, kRecordCount);
    if (!number) return refuse(msg::QEXS0238, p.MaxErrors);
    maxErrors_ = *number;
  }
  firstRecord_ = 1;
  // Resume: where the checkpoint says, once the load has read it.
  resume_ = EqualsNoCase(p.FirstRecord, kResume);
  if (resume_ && NotGiven(p.CheckpointTable)) return refuse(msg::QEXS0345, p.FirstRecord);
  if (resume_ && p.ws_DataMovementOption != kLoad) return refuse(msg::QEXS0346, p.DataMovementOption);
  if (Given(p.FirstRecord) && !resume_) {
    const std::optional<long long> number = ReadWholeNumber(p.FirstRecord, kRecordCount);
    if (!number || *number < 1) return refuse(msg::QEXS0239, p.FirstRecord);
    firstRecord_ = *number;
  }
  lastRecord_ = 0;
  if (Given(p.LastRecord)) {
    const std::optional<long long> number = ReadWholeNumber(p.LastRecord, kRecordCount);
    if (!number || *number < 1) return refuse(msg::QEXS0280, p.LastRecord);
    if (*number < firstRecord_) {
      return refuse(msg::QEXS0280, p.LastRecord + " (FirstRecord is " + std::to_string(firstRecord_) + ")");
    }
    lastRecord_ = *number;
  }
  // A range the work file does not reach (a transfer's load checks it once
  // the unload has written the file).
  if (p.ws_DataMovementOption == kLoad) {
    std::string value;
    if (const MessageDef* refusal = RecordBeyondWorkFile(value)) return refuse(*refusal, value);
  }
  // Letter case counts, as for WorkFileName.
  const bool loads = p.ws_DataMovementOption == kLoad || p.ws_DataMovementOption == kTransfer;
  if (p.RejectFileName == kNotSet || !loads) return true;
  // Checked before the reject file is emptied: it must never be the work file.
  if (p.RejectFileName == p.WorkFileName || NamesSameFile(p.RejectFileName, p.WorkFileName)) {
    return refuse(msg::QEXS0234, p.RejectFileName);
  }
  // A resume continues the file as far as its checkpoint counted it.
  if (resume_) return true;
  // No rejected record is ever discarded: a run from record 1 does not
  // empty a file that holds records; a rerun from a later one continues it.
  if (firstRecord_ <= 1) {
    const RejectFile::Earlier earlier = RejectFile::Inspect(p.RejectFileName);
    if (earlier.records > 0) {
      return refuse(msg::QEXS0288, p.RejectFileName + " (" + std::to_string(earlier.records) + " records)");
    }
  }
  if (!(firstRecord_ <= 1 ? rejects.Open(p.RejectFileName) : rejects.Continue(p.RejectFileName))) {
    return refuse(msg::QEXS0235, p.RejectFileName + " (" + std::strerror(rejects.errorNumber()) + ")");
  }
  return true;
}

const MessageDef* Mover::RecordBeyondWorkFile(std::string& value) const {
  if (firstRecord_ <= 1 && lastRecord_ == 0) return nullptr;
  // Counted up to the range's end only: the rest of the file is not read.
  const long long limit = lastRecord_ > firstRecord_ ? lastRecord_ : firstRecord_;
  const long long records = CountRecordLines(run.parameters.WorkFileName, limit);
  if (records < 0 || records >= limit) return nullptr;
  const std::string holds = " (the work file holds " + std::to_string(records) + " records)";
  if (records < firstRecord_) {
    value = run.parameters.FirstRecord + holds;
    return &msg::QEXS0239;
  }
  value = run.parameters.LastRecord + holds;
  return &msg::QEXS0280;
}

int Mover::Run(int argc, char** argv) {
  if (run.AnswersInfoRequest(argc, argv)) return 0;
  if (!run.ParseArguments(argc, argv)) return 1;
  if (!run.Start({"DBConnectionInParameter", "DBConnectionOutParameter", "InCatalogName", "OutCatalogName",
                  "InSchemaName", "OutSchemaName", "InTableName", "OutTableName", "WorkFileName",
                  "DataMovementOption", "ws_SourceDataBase", "ws_TargetDataBase", "ws_LoadFactTable"})) {
    return 1;
  }
  const RunParameters& p = run.parameters;
  progress.Configure(p.ws_Progress == 1, p.ws_ProgressInterval);
  // The audit rows on the warehouse meet its conflicts as the load does.
  run.auditRecord.retries = p.ws_Retries;

  // Letter case counts: "not set" in small letters is a file name.
  if (p.WorkFileName == kNotSet) {
    run.Report(kNoDiagnostics, nullptr, {Message(msg::QEXS0030), Message(msg::QEXS0001)});
    return 1;
  }
  workFile.fileName = p.WorkFileName;
  if (p.commitIntervalRefused) {
    run.Report(kNoDiagnostics, nullptr,
               {Message(msg::QEXS0228, p.CommitInterval + "***"), Message(msg::QEXS0001)});
    return 1;
  }
  if (!CheckLoadOptions()) return 1;

  bool unloadFailed = false;
  if (p.ws_DataMovementOption == kUnload || p.ws_DataMovementOption == kTransfer) {
    if (f1000_unload_table() == 0) {
      run.ExitStatus = 1;
      unloadFailed = true;
    }
  }
  // A failed unload leaves the work file of an earlier run, or a device's
  // partial output: a transfer never loads it.
  if ((p.ws_DataMovementOption == kLoad || p.ws_DataMovementOption == kTransfer) && !unloadFailed) {
    if (f2000_load_table() == 0) run.ExitStatus = 1;
  }
  run.afterTermination = nullptr;
  rejects.Finish();
  // The scheduler must see that not every record was loaded.
  if (counters.rejectedToRejectFile > 0) run.ExitStatus = 1;
  f4000_eoj();
  run.EndProgram();
  return run.ExitStatus;
}

int Mover::f4000_eoj() {
  run.BeginFunction("f4000_eoj");
  const RunParameters& p = run.parameters;
  int result = 1;
  if (p.ws_Audit == 1) {
    if (p.ws_DataMovementOption == kUnload || p.ws_DataMovementOption == kTransfer) {
      result = run.WriteAuditRow("Num Recs Read from InTable:" + inTableName, counters.readFromInTable);
      result = run.WriteAuditRow("Num Recs Written to WorkFile:" + p.WorkFileName, counters.writtenToWorkFile);
    }
    if (p.ws_DataMovementOption == kLoad || p.ws_DataMovementOption == kTransfer) {
      result = run.WriteAuditRow("Num Recs Read from WorkFile:" + p.WorkFileName, counters.readFromWorkFile);
      result = run.WriteAuditRow("Num Recs Inserted to OutTable:" + outTableName, counters.insertedToOutTable);
      result = run.WriteAuditRow("Num Recs Updated in OutTable:" + outTableName, counters.updatedInOutTable);
      result = run.WriteAuditRow("Num Recs Deleted from OutTable:" + outTableName, counters.deletedFromOutTable);
      if (p.RejectFileName != kNotSet) {
        result = run.WriteAuditRow("Num Recs Rejected to RejectFile:" + p.RejectFileName, counters.rejectedToRejectFile);
      }
    }
  }
  run.WriteProgramEnding();
  run.EndFunction();
  return result;
}

}  // namespace qex
