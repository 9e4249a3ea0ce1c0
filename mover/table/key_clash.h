// Whether a failed insert was refused because its key or a unique index
// already holds the record's values.
#pragma once

#include <cstdint>
#include <string_view>

#include "framework/odbc/db_statement.h"

namespace qex {

// Decided from the first diagnostic record of the failed insert:
//   native 2627 / 2601          SQL Server primary key / unique index
//   native -1605                Access duplicate value in an index
//   native 1 with SQLSTATE 23000 or 23505
//                               Oracle ORA-00001; psqlODBC gives native 1 to
//                               every error, so the state must agree
//   SQLSTATE 23505              unique violation, any driver
//   native 19 with "UNIQUE constraint failed" or a PRIMARY KEY text
//                               SQLite (19 is every constraint: NOT NULL, CHECK...)
//   native 1062                 MySQL / MariaDB duplicate entry
bool IsKeyClash(std::string_view sqlState, std::int32_t nativeError, std::string_view text);
// The same, for the first diagnostic record of a statement that failed.
bool FailedOnKeyClash(const DBStatement& statement);

}  // namespace qex
