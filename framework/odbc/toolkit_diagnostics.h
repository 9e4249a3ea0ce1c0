// The texts of the diagnostic records the toolkit writes itself, where it
// found a fault no driver reports. They reach the message log as a driver's
// records do; the message catalogue keeps their numbers with the others.
#pragma once

namespace qex {

// A call the watchdog ended, and a later call on the connection it closed;
// each followed by the QueryTimeout (call_watchdog.h).
inline constexpr char kCallEndedText[] =
    "The database did not answer within the QueryTimeout and the program ended the call (a connection over the "
    "network is closed). QueryTimeout: ";
inline constexpr char kConnectionClosedText[] =
    "The program closed this connection earlier, when the database did not answer within the QueryTimeout. "
    "QueryTimeout: ";
// A value longer than its buffer in a block of rows (db_statement.h).
inline constexpr char kValueTooLongInBlockText[] =
    "The driver delivered a value longer than its column's declared size in a block of rows, where it cannot read "
    "the value whole; the fetch fails rather than deliver the value cut.";

}  // namespace qex
