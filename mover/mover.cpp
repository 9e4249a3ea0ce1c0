#include "mover.h"

namespace qex {
namespace {

// CommitInterval is optional; when given it is a number, optionally signed.
bool IsWholeNumber(const std::string& text) {
  if (text == kNotSet) return true;
  std::size_t at = text.empty() || (text[0] != '-' && text[0] != '+') ? 0 : 1;
  if (at == text.size()) return false;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return false;
  }
  return true;
}

}  // namespace

int Mover::Run(int argc, char** argv) {
  if (run.AnswersInfoRequest(argc, argv)) return 0;
  if (!run.ParseArguments(argc, argv)) return 1;
  if (!run.Start(EchoList::kMover)) return 1;
  const RunParameters& p = run.parameters;
  progress.Configure(p.ws_Progress == 1, p.ws_ProgressInterval);

  // Letter case counts: "not set" in small letters is a file name.
  if (p.WorkFileName == kNotSet) {
    run.Report(kNoDiagnostics, nullptr, {Message(msg::QEXS0030), Message(msg::QEXS0001)});
    return 1;
  }
  workFile.fileName = p.WorkFileName;
  if (!IsWholeNumber(p.CommitInterval)) {
    run.Report(kNoDiagnostics, nullptr,
               {Message(msg::QEXS0228, p.CommitInterval + "***"), Message(msg::QEXS0001)});
    return 1;
  }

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
    }
  }
  run.WriteProgramEnding();
  run.EndFunction();
  return result;
}

}  // namespace qex
