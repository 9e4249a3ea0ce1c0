// What the unload and the load have done so far, for the progress meter:
// the counts the audit rows report at the end.
#include "mover/mover.h"

namespace qex {

ProgressFigures Mover::UnloadFigures() const {
  ProgressFigures figures;
  figures.done = counters.readFromInTable;
  figures.counts = "read from the input table " + std::to_string(counters.readFromInTable) +
                   ", written to the work file " + std::to_string(counters.writtenToWorkFile);
  return figures;
}

ProgressFigures Mover::LoadFigures() const {
  ProgressFigures figures;
  figures.done = counters.readFromWorkFile;
  figures.counts = "read from the work file " + std::to_string(counters.readFromWorkFile) + ", inserted " +
                   std::to_string(counters.insertedToOutTable) + ", updated " +
                   std::to_string(counters.updatedInOutTable) + ", deleted " +
                   std::to_string(counters.deletedFromOutTable);
  figures.share = workFile.ShareRead();
  figures.shareOf = "work file";
  // A range is read from the file's start: its share is that of its records.
  if (lastRecord_ > 0) {
    const long long records = lastRecord_ - firstRecord_ + 1;
    figures.share = static_cast<double>(counters.readFromWorkFile) / static_cast<double>(records);
    figures.shareOf = "range";
  }
  return figures;
}

}  // namespace qex
