#include "mover/restart_point.h"

namespace qex {
namespace {

// The arguments of a rerun from record k: a range keeps its end.
std::string FromRecord(const RestartPoint& point, long long k) {
  const std::string first = "FirstRecord=" + std::to_string(k);
  return point.lastRecord > 0 ? first + " LastRecord=" + std::to_string(point.lastRecord) : first;
}

// The other rerun of a record or group in doubt, from record k: where k
// lies past the range's end, that record (group) was its last.
std::string Otherwise(const RestartPoint& point, long long k) {
  if (point.lastRecord > 0 && k > point.lastRecord) return ", else no record of the range is left to load";
  return ", else with " + FromRecord(point, k);
}

// The text without the reject file's.
std::string LoadText(const RestartPoint& point) {
  // A transfer that is run again unloads the input table again, whose rows
  // may come in another order: the rest of this work file must be loaded.
  const std::string rerun = point.transfer ? "rerun with DataMovementOption=Load and " : "rerun with ";
  const std::string k = std::to_string(point.next);
  const std::string fromK = rerun + FromRecord(point, point.next);
  // What this run committed, never what the table holds: another load of
  // the same file, or an earlier run, may have put any of its rows there.
  if (point.stop == RestartPoint::kNothingLoaded) {
    return "no record was loaded by this run; after mending the failure, " + rerun +
           FromRecord(point, point.firstRecord);
  }
  const bool range = point.lastRecord > 0;
  const long long first = point.firstRecord;
  std::string text = "records " + std::to_string(first) + " to " + std::to_string(point.next - 1) +
                     " of the work file were committed by this run (or rejected); ";
  if (point.next <= first) text = "no record was committed by this run; ";
  if (point.next == first + 1) {
    text = "record " + std::to_string(first) + " of the work file was committed by this run (or rejected); ";
  }
  switch (point.stop) {
    case RestartPoint::kRecordAtFault:
      return text + "record " + k + " failed; after mending it, " + fromK;
    case RestartPoint::kRecordFailed:
      return text + "record " + k + " failed; once the cause is removed, " + fromK;
    case RestartPoint::kStoppedBefore:
      if (range && point.next > point.lastRecord) {
        return text + "the load stopped after the last record of the range, and no record of it is left to load";
      }
      return text + "the load stopped before record " + k + "; after mending the failure, " + fromK;
    case RestartPoint::kSignalled:
      return text + "a signal stopped the load before record " + k + ", which is not loaded: " + fromK;
    case RestartPoint::kRecordInDoubt:
      text += "the connection was lost while record " + k + " was loaded, and the database may have committed it";
      if (!point.insertOnly) return text + " (loading it again gives the same row): " + fromK;
      return text + ": " + fromK + " if its row is not in the output table" + Otherwise(point, point.next + 1);
    case RestartPoint::kGroupInDoubt: {
      const std::string last = std::to_string(point.groupLast);
      text += "the connection was lost while records " + k + " to " + last +
              " were committed as one transaction, which the database may have done";
      if (!point.insertOnly) return text + " (loading them again gives the same rows): " + fromK;
      return text + ": " + fromK + " if the row of record " + last + " is not in the output table" +
             Otherwise(point, point.groupLast + 1);
    }
    case RestartPoint::kTooManyRejects:
      return text + "more records were rejected than MaxErrors allows; " + fromK;
    case RestartPoint::kNothingLeft:
      return text + "more records were rejected than MaxErrors allows, and no record " +
             (range ? "of the range " : "") + "is left to load";
    case RestartPoint::kNothingLoaded:
      break;
  }
  return text;
}

}  // namespace

std::string RestartText(const RestartPoint& point) {
  std::string text = LoadText(point);
  // Only a rerun continues the file; after the last record none is needed.
  if (!point.rejectFile.empty() && text.find("rerun with") != std::string::npos) {
    text += "; the rerun continues the reject file " + point.rejectFile + ", which holds the records rejected so far";
  }
  if (point.checkpointed) {
    text += "; or rerun with FirstRecord=Resume, which goes on exactly after the last record the checkpoint holds as "
            "committed";
  }
  return text;
}

}  // namespace qex
