// Settings the programs add to a connection string for the driver it names,
// where neither the string nor its data source in odbc.ini sets them.
//
// psqlODBC: TCP keepalives. Without them a server that is gone without a
// word (a network cut without a reset, a host that died) is noticed only
// after the system's two hours of silence; with them the first probe goes
// out after kKeepaliveIdleSeconds of silence and one more every
// kKeepaliveIntervalSeconds, and the system's count of unanswered probes
// (9 on Linux) ends the connection about two and a half minutes after the
// server went. A silent peer that still answers the probes (a stalled
// proxy) is not noticed this way: QueryTimeout ends those calls.
//
// The SQLite driver under a QueryTimeout: the driver ignores the statement
// time-out, and a statement waiting for another's lock waits its busy
// time-out (Timeout, 100,000 ms by default); it waits no longer than the
// QueryTimeout.
#pragma once

#include <string>

namespace qex {

inline constexpr int kKeepaliveIdleSeconds = 60;
inline constexpr int kKeepaliveIntervalSeconds = 10;
inline constexpr int kSqliteDefaultBusyMilliseconds = 100000;

enum class DriverFamily { kOther, kPostgres, kSqlite };

// The driver a connection string reaches, through its DRIVER or DSN (the
// first of them, as the driver manager takes it) and the driver manager's
// odbc.ini and odbcinst.ini.
DriverFamily DriverFamilyOf(const std::string& connectionString);

// The connection string with the settings above appended where they apply.
std::string WithDriverSettings(const std::string& connectionString, int queryTimeoutSeconds);

}  // namespace qex
