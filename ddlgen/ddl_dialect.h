// The fragments of the scripts in which dialects differ. A program's own
// dialect (storage clauses on a filegroup for QEXU003, in a tablespace for
// QEXU004) is kept byte for byte; a database's dialect (DDLDialect, picked in
// ddl_dialect_of.cpp) writes scripts that run as they are on that database.
#pragma once

#include <cstddef>

namespace qex {

// A type name of the metadata that a database does not know, and the name
// it has there. Matched on the name before any "(...)", in any letter case.
struct DdlTypeName {
  const char* metadataName;
  const char* databaseName;
  bool keepsArguments;  // "(50)" follows the database's name
};

struct DdlDialect {
  const char* indexStoragePrefix;  // null: no index storage clause
  const char* tableStoragePrefix;  // null: no table storage clause
  const char* tableScriptEnd;
  const char* viewScriptEnd = " ;";  // both programs' own view scripts end so
  const char* dropTable = "drop table ";
  const char* dropView = "drop view ";
  // The table script drops the table's own view first: a table that a view
  // depends on cannot be dropped there.
  bool dropsViewFirst = false;
  // Key columns in the order of their key positions (else in column order,
  // the first position opening the list).
  bool keysInKeyOrder = false;
  const DdlTypeName* typeNames = nullptr;
  std::size_t typeNameCount = 0;
  // The storage names the database has, one per row of this query (they
  // are compared as the database folds an unquoted name: in small letters);
  // null where every name given is written.
  const char* storageNamesQuery = nullptr;
};

inline constexpr DdlDialect kFilegroupDialect{"       on ", "  on ", " ; "};
inline constexpr DdlDialect kTablespaceDialect{"       using index tablespace ", "  tablespace ", " ;"};

}  // namespace qex
