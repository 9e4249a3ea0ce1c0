// How a load meets a record whose key the output table already holds
// (InsertUpdateOption): read once from the parameters, then taken by every
// step of the load.
#pragma once

namespace qex {

enum InsertUpdatePolicy { kInsertOnly = 1, kInsertThenUpdate = 2, kInsertThenDeleteInsert = 3, kUpdateThenInsert = 4 };

// The policies that insert a record whose key is new and update the row of
// one whose key exists.
inline bool InsertsAndUpdates(InsertUpdatePolicy policy) {
  return policy == kInsertThenUpdate || policy == kUpdateThenInsert;
}

}  // namespace qex
