// Writes the manual page of every program into the folder given, as
// <program>.1, from the programs' own facts and the parameter table.
#include <cstdio>
#include <fstream>
#include <string>

#include "batch/batch_programs.h"
#include "ddlgen/connection_profile.h"
#include "ddlgen/ddlgen_programs.h"
#include "framework/run/manual_page.h"
#include "mover/mover_program.h"
#include "sqlrun/sqlrun_program.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 1;
  }
  const qex::ManualPlaces places{QEX_INSTALLED_DOC_DIR, QEX_INSTALLED_SQL_DIR,
                                 {&qex::kMoverProgram, &qex::kSqlRunnerProgram, &qex::kFilegroupDdlProgram,
                                  &qex::kTablespaceDdlProgram, &qex::kBatchOpenProgram, &qex::kBatchCloseProgram}};
  for (const qex::ProgramInfo* program : places.toolkit) {
    // QEXU004 alone says where its connection comes from, as its --help does.
    const std::string note =
        program == &qex::kTablespaceDdlProgram ? qex::ProfileNote(QEXU004_DEFAULT_PROFILE) : std::string();
    const std::string path = std::string(argv[1]) + "/" + program->name + ".1";
    std::ofstream page(path, std::ios::binary | std::ios::trunc);
    page << qex::ManualPage(*program, places, note);
    page.close();
    if (!page) {
      std::fprintf(stderr, "%s: could not write %s\n", argv[0], path.c_str());
      return 1;
    }
  }
  return 0;
}
