// QEXU003: the DDL generator with storage clauses on filegroups.
#include "ddlgen/ddl_generator.h"

int main(int argc, char** argv) {
  qex::DdlGenerator program({"QEXU003", qex::kFilegroupDialect, nullptr});
  return program.Run(argc, argv);
}
