// Widths of the system's text fields, in characters. Values longer than a
// width are refused or cut where the owning component says so.
#pragma once

#include <cstddef>

namespace qex {

// Command-line argument tables.
inline constexpr std::size_t kMaxArguments = 100;
inline constexpr std::size_t kArgumentNameWidth = 99;
inline constexpr std::size_t kArgumentValueWidth = 999;
inline constexpr std::size_t kSubmittedParametersWidth = 1999;

// Run parameter widths.
inline constexpr std::size_t kConnectionStringWidth = 999;
inline constexpr std::size_t kNameWidth = 255;        // catalog, schema, table
inline constexpr std::size_t kFileNameWidth = 999;
inline constexpr std::size_t kOptionWidth = 999;      // InsertUpdateOption, DataMovementOption
inline constexpr std::size_t kShortOptionWidth = 99;  // DebugLevel, Audit, database kinds...

// Texts longer than this never compare equal.
inline constexpr std::size_t kCompareNoCaseLimit = 1000;

// Process-wide names.
inline constexpr std::size_t kProgramNameWidth = 255;
inline constexpr std::size_t kFunctionNameWidth = 255;
inline constexpr std::size_t kMessageTableNameWidth = 769;
inline constexpr std::size_t kAuditTableNameWidth = 766;

// Message log.
inline constexpr std::size_t kMaxMessages = 10;
inline constexpr std::size_t kMessageNumberWidth = 20;
inline constexpr std::size_t kSeverityWidth = 2;
inline constexpr std::size_t kMessageTextWidth = 4000;
inline constexpr std::size_t kMaxDiagnosticRecords = 10;
inline constexpr std::size_t kSqlStateWidth = 5;
inline constexpr std::size_t kDiagnosticTextWidth = 511;

// Audit trail.
inline constexpr std::size_t kAuditFieldNameWidth = 255;
inline constexpr std::size_t kAuditTotalWidth = 19;
inline constexpr std::size_t kAuditDollarTotalWidth = 29;

// Statements and column sets.
// Column names are carried whole up to the SQL standard's identifier length,
// which the common servers accept; a longer name is refused, never cut.
inline constexpr std::size_t kColumnNameWidth = 128;
inline constexpr std::size_t kStatementNameWidth = 254;
inline constexpr std::size_t kQualifiedNameWidth = 766;

// Line files.
inline constexpr std::size_t kLineBufferWidth = 99998;

}  // namespace qex
