/*
 * Runs BatchClose and returns its result as the exit status.
 */
#include "batch/batch_close.h"

int main(int argc, char** argv) {
  qex::BatchClose program;
  return program.Run(argc, argv);
}
