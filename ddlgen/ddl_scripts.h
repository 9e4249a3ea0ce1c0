// The table script and the view script of one table, line by line, exactly
// as they are written: fixed fragments with the metadata values between them.
#pragma once

#include <string>
#include <vector>

#include "ddlgen/ddl_dialect.h"
#include "ddlgen/ddl_metadata.h"

namespace qex {

// Drop, create with columns, primary key and storage clauses. The last
// piece is the dialect's script end.
std::vector<std::string> TableScriptLines(const std::string& schema, const DdlTable& table,
                                          const DdlColumnList& columns, const DdlDialect& dialect);
// Drop and create of the view over the listed columns.
std::vector<std::string> ViewScriptLines(const std::string& schema, const DdlTable& table,
                                         const DdlColumnList& columns,
                                         const DdlDialect& dialect = kFilegroupDialect);
// The column's type as the dialect writes it: the database's own name where
// its table maps the metadata's name, else the metadata's text as given.
std::string DatabaseTypeName(const std::string& dataType, const DdlDialect& dialect);

}  // namespace qex
