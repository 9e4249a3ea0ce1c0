// QEXBM02: closes every open batch of the batch control table.
#pragma once

#include "batch/batch_control.h"
#include "batch/batch_programs.h"

namespace qex {

class BatchClose {
 public:
  BatchClose() : control_(run_) {}
  int Run(int argc, char** argv);

 private:
  int f2000_close_batch_record();
  int f4000_eoj();

  ProgramRun run_{kBatchCloseProgram};
  BatchControl control_;
  long long recordsUpdated_ = 0;
};

}  // namespace qex
