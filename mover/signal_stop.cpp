// The unload's and the load's stop at a stop signal (stop_signals.h), at a
// safe point: between rows, and between records or groups with none of
// them open, so that the restart message is certain.
#include "mover/mover.h"

namespace qex {

bool Mover::StopLoad(long long next) {
  restart.next = next;
  restart.stop = RestartPoint::kSignalled;
  run.FailForStop(msg::QEXS0305, "; the load stopped before record " + std::to_string(next));
  return false;
}

int Mover::StopUnload() {
  workFile.Abandon();
  return run.FailForStop(msg::QEXS0306, "; " + run.parameters.WorkFileName);
}

}  // namespace qex
