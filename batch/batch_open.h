// QEXBM01: opens the next batch, refusing while one is still open.
#pragma once

#include "batch/batch_control.h"
#include "batch/batch_programs.h"

namespace qex {

class BatchOpen {
 public:
  BatchOpen() : control_(run_) {}
  int Run(int argc, char** argv);

 private:
  int f2000_check_batch_finished(DBStatement& statement);
  int f3000_insert_new_batch_record();
  int f4000_eoj();

  ProgramRun run_{kBatchOpenProgram};
  BatchControl control_;
  long long recordsRead_ = 0;
  long long recordsWritten_ = 0;
  int batchDateType_ = 0;  // SQL type of batch_date, 0 when not described
};

}  // namespace qex
