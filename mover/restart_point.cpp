#include "mover/restart_point.h"

namespace qex {

std::string RestartText(const RestartPoint& point) {
  // A transfer that is run again unloads the input table again, whose rows
  // may come in another order: the rest of this work file must be loaded.
  const std::string rerun = point.transfer ? "rerun with DataMovementOption=Load and FirstRecord=" : "rerun with FirstRecord=";
  const std::string k = std::to_string(point.next);
  if (point.stop == RestartPoint::kNothingLoaded) {
    return "no record was loaded by this run; after mending the failure, " + rerun + std::to_string(point.firstRecord);
  }
  std::string text = "records 1 to " + std::to_string(point.next - 1) +
                     " of the work file are in the output table (or were rejected); ";
  if (point.next <= 1) text = "no record of the work file is in the output table; ";
  if (point.next == 2) text = "record 1 of the work file is in the output table (or was rejected); ";
  switch (point.stop) {
    case RestartPoint::kRecordFailed:
      return text + "record " + k + " failed; after mending it, " + rerun + k;
    case RestartPoint::kStoppedBefore:
      return text + "the load stopped before record " + k + "; after mending the failure, " + rerun + k;
    case RestartPoint::kRecordInDoubt:
      text += "the connection was lost while record " + k + " was loaded, and the database may have committed it";
      if (!point.insertOnly) return text + " (loading it again gives the same row): " + rerun + k;
      return text + ": " + rerun + k + " if its row is not in the output table, else with FirstRecord=" +
             std::to_string(point.next + 1);
    case RestartPoint::kGroupInDoubt: {
      const std::string last = std::to_string(point.groupLast);
      text += "the connection was lost while records " + k + " to " + last +
              " were committed as one transaction, which the database may have done";
      if (!point.insertOnly) return text + " (loading them again gives the same rows): " + rerun + k;
      return text + ": " + rerun + k + " if the row of record " + last +
             " is not in the output table, else with FirstRecord=" + std::to_string(point.groupLast + 1);
    }
    case RestartPoint::kTooManyRejects:
      return text + "more records were rejected than MaxErrors allows; " + rerun + k;
    case RestartPoint::kNothingLeft:
      return text + "more records were rejected than MaxErrors allows, and no record is left to load";
    case RestartPoint::kNothingLoaded:
      break;
  }
  return text;
}

}  // namespace qex
