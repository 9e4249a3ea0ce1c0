// How the database counts a day on from the batch date: the one place of
// the batch programs that tells the products apart.
#pragma once

#include <string>

#include "framework/dbms/dbms.h"

namespace qex {

// The expression of the day after 'value' (an expression of a column of
// SQL type 'sqlType') on the product of 'dbms': "value + 1" where that is
// the next day.
std::string NextDay(const Dbms& dbms, const std::string& value, int sqlType);

}  // namespace qex
