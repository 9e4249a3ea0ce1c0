// The storage names a database has, so that a script names only storage
// that is there: a clause naming a tablespace the database lacks cannot run.
#pragma once

#include <set>
#include <string>

#include "framework/odbc/db_connection.h"
#include "ddlgen/ddl_metadata.h"

namespace qex {

using StorageNames = std::set<std::string>;

// The names the query gives on the connection: the generator's database is
// the warehouse the scripts are meant for. None where the query cannot run
// (the metadata are kept on another kind of database): then no clause.
StorageNames ReadStorageNames(DBConnection& connection, const char* query);

// The table with every storage name the database does not have made empty.
// A name counts as the database's only when it is a plain name (letters,
// digits, "_", "$", not starting with a digit or "$"), which the database
// folds to small letters as it reads the script.
DdlTable WithKnownStorage(DdlTable table, const StorageNames& names);

}  // namespace qex
