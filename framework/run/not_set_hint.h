// The hint after a failure on a table whose qualified name holds "Not Set":
// the value of a naming parameter that was not given. The default naming
// (TargetDatabase=SQLSERVER2000, catalog.schema.table) needs a catalog and a
// schema, which a database without them never has under that name; the
// hint names the parameters that would name the table, for the parts the
// name's form uses.
#pragma once

#include <optional>

#include "framework/odbc/table_name.h"
#include "framework/run/message_record.h"

namespace qex {

// Which table: the input table (In... parameters, SourceDatabase) or one of
// the target database (Out... parameters, TargetDatabase), the log tables too.
enum class TableSide { kInput, kOutput };

// QEXS0302 with the name and what to set, for example "Not Set.Not Set.dst:
// set OutCatalogName and OutSchemaName, or TargetDatabase=MSACCESS (the
// table alone)"; none where no part the name uses is "Not Set".
std::optional<MessageLine> NotSetHint(const TableName& name, TableSide side);

}  // namespace qex
