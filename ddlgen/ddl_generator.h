// The DDL generator: reads the table and column definitions of the metadata
// tables and writes a table script and a view script per selected table.
// QEXU003 and QEXU004 are this one program with different variants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "ddlgen/ddl_dialect.h"
#include "ddlgen/ddl_metadata.h"
#include "ddlgen/storage_names.h"
#include "framework/text/line_file.h"
#include "framework/run/program_run.h"

namespace qex {

struct DdlVariant {
  ProgramInfo program;
  DdlDialect dialect;
  // The profile file used when QEXU004_PROFILE is not set; null for a
  // program that takes its connection from the command line alone.
  const char* defaultProfilePath;
};

class DdlGenerator {
 public:
  explicit DdlGenerator(const DdlVariant& variant);
  int Run(int argc, char** argv);

 private:
  bool ApplyProfile();  // QEXU004: between parsing and the start
  bool PickDialect();   // after the start: DDLDialect's, or the program's own
  std::string ProfileNote() const;  // QEXU004: where its help says the connection comes from
  int f1000_initialise_part1();
  int f1000_initialise_part2();
  int f3000_process_table_record();
  int f4000_eoj();

  int ReadColumnRows();
  int WriteScripts();
  void ReleaseStatements();
  // Where a stop signal ended the run, for its report.
  std::string StopPlace() const;

  DdlVariant variant_;
  DdlDialect dialect_;
  StorageNames storageNames_;  // where the dialect writes only the database's own
  ProgramRun run_;
  DBConnection tableConnection_;
  DBConnection columnsConnection_;
  std::optional<DBStatement> tableStatement_;    // on tableConnection_, for dw_ddl_gen_table
  std::optional<DBStatement> columnsStatement_;  // on columnsConnection_, for dw_ddl_gen_columns
  LineFile tableScript_;
  LineFile viewScript_;
  std::int32_t tablesRead_ = 0;
  DdlTable table_;
  DdlColumnList columns_;
  std::string statementText_;
};

}  // namespace qex
