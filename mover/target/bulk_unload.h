// An unload's rows through a database's own bulk path beside ODBC, where
// each value is proven to be the one the driver hands over for the same
// row: the unload writes them as it writes the rows it fetches. Anything
// the path cannot prove sends the unload the ODBC way, from its start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/diagnostic_slots.h"

namespace qex {

class BulkUnload {
 public:
  virtual ~BulkUnload() = default;

  // The path's name, for the trace and the reasons ("COPY").
  virtual const char* name() const = 0;
  // A query of no rows whose result the ODBC driver describes as it
  // describes 'selectText' (the table's select): the work file's header
  // comes from it, so that only the bulk path reads the table.
  virtual std::string DescribingQuery(const std::string& selectText) const = 0;
  // Whether the rows of the table 'qualifiedName' names, whose columns the
  // ODBC select described as 'described', can come this way: false, with
  // the reason in 'why', where not. 'queryTimeout' holds the path's calls
  // as it holds the connection's.
  virtual bool Prepare(DBConnection& source, const std::string& qualifiedName, const ColumnSet& described,
                       int queryTimeout, std::string& why) = 0;
  // Starts the rows; false, with the reason in 'why', where they cannot come.
  virtual bool Start(std::string& why) = 0;

  enum class Row {
    kRow,       // 'values' view the next row's values until the next call
    kEnd,       // no more rows
    kFailed,    // the path failed (diagnostics)
    kUnproven,  // the value of 'column' is in a form not proven alike
  };
  virtual Row Next(std::vector<ValueView>& values, std::size_t& column) = 0;
  // Whether the ODBC path reads the whole result before it hands over the
  // first row (a driver that stores results whole): there a failure while
  // the rows come is a failure of the select itself, before any row was
  // counted, and is reported so on this path too.
  virtual bool odbcReadsResultsWhole() const { return false; }
  virtual const DiagnosticSlots& diagnostics() const = 0;
  // Ends the path; the ODBC connection goes on alone.
  virtual void Close() = 0;
};

}  // namespace qex
