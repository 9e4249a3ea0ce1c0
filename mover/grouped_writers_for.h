// Which data source's writers a grouped load gets: the one place that picks
// them by the connection's dialect.
#pragma once

#include "mover/grouped/grouped_writers.h"
#include "mover/table/dialect.h"

namespace qex {

GroupedWriters GroupedWritersFor(Dialect dialect, const WriterRequest& request);

}  // namespace qex
