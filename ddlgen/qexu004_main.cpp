// QEXU004: the DDL generator with tablespace storage clauses, connected
// through the installation's connection profile.
#include "ddlgen/ddl_generator.h"
#include "ddlgen/ddlgen_programs.h"

int main(int argc, char** argv) {
  qex::DdlGenerator program({qex::kTablespaceDdlProgram, qex::kTablespaceDialect, QEXU004_DEFAULT_PROFILE});
  return program.Run(argc, argv);
}
