// QEXU003: the DDL generator with storage clauses on filegroups.
#include "ddlgen/ddl_generator.h"
#include "ddlgen/ddlgen_programs.h"

int main(int argc, char** argv) {
  qex::DdlGenerator program({qex::kFilegroupDdlProgram, qex::kFilegroupDialect, nullptr});
  return program.Run(argc, argv);
}
