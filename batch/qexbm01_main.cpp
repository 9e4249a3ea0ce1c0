/*
 * Runs BatchOpen and returns its result as the exit status.
 */
#include "batch/batch_open.h"

int main(int argc, char** argv) {
  qex::BatchOpen program;
  return program.Run(argc, argv);
}
