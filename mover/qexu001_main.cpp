/*
 * Runs one Mover on the command line and hands its result back as the exit code.
 */
#include "mover/mover.h"

int main(int argc, char** argv) {
  qex::Mover program;
  return program.Run(argc, argv);
}
