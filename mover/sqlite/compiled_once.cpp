/*
 * Puts a one-row common table before an insert's text and leaves the insert itself unchanged.
 */
#include "mover/sqlite/compiled_once.h"

namespace qex {

std::string CompiledOnceOnSqlite(const std::string& insertText) { return "WITH qex_kept AS (SELECT 1) " + insertText; }

}  // namespace qex
