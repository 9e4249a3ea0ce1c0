// What the two batch control programs share: the process-wide state of a run
// against the batch control table and its two start-up steps.
#pragma once

#include <functional>
#include <string>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "framework/run/program_run.h"

namespace qex {

struct BatchControl {
  explicit BatchControl(ProgramRun& programRun) : run(programRun) {}

  // The run both programs make: the arguments, the two start-up steps, then
  // the program's own steps on the validated table ('steps', false when one
  // failed), then its end-of-job step. Returns the exit status.
  int RunProgram(int argc, char** argv, const std::function<bool(DBStatement&)>& steps,
                 const std::function<void()>& endOfJob);

  // Connects to the warehouse database.
  int f1000_initialise_part1();
  // Qualifies the batch control table and proves that it can be read.
  int f1000_initialise_part2(DBStatement& statement);
  // The safe points of a stop signal, either side of the program's one
  // change of the table: true after the stop's report.
  bool StoppedBeforeChange();
  bool StoppedAfterChange();
  // The entry point's report of a failed f1000_initialise_part2.
  void EndAfterFailedValidation(DBStatement& statement);

  ProgramRun& run;
  DBConnection connection;
  std::string qualifiedTableName;  // empty until f1000_initialise_part2 built it
  std::string statementText;
};

}  // namespace qex
