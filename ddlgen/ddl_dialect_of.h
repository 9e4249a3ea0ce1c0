// The dialect a DDLDialect value names: not set or empty, the program's own; one of
// the databases' words (any letter case), that database's; any other text none.
#pragma once

#include <optional>
#include <string>

#include "ddlgen/ddl_dialect.h"

namespace qex {

std::optional<DdlDialect> DdlDialectOf(const std::string& word, const DdlDialect& programDialect);

}  // namespace qex
