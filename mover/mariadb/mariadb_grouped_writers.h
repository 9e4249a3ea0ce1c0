// The grouped load's writers on MariaDB (grouped_writers.h).
#pragma once

#include "mover/grouped/grouped_writers.h"

namespace qex {

// The writers the output table and the policy allow, where the table is
// proven to take multi-row statements as it takes the records one by one.
GroupedWriters MariaDbGroupedWriters(const WriterRequest& request);

}  // namespace qex
