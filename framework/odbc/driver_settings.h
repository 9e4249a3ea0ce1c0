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
// time-out (Timeout, 100,000 ms by default). A statement that is not a
// stepped select waits it twice: the driver's own retry of a busy
// statement starts the wait afresh. Its busy time-out is therefore half the
// QueryTimeout, so that the driver's own "database is locked" ends the wait
// within the limit, before the watchdog would end the call unanswered.
//
// Where the caller asks for streamed results (a program that reads tables
// of any size), the drivers are asked not to hold a whole result in memory:
// psqlODBC reads a query's rows through a cursor, kPsqlFetchRows per block
// (UseDeclareFetch with Fetch), instead of reading the whole result when the
// query is executed; the SQLite driver steps through a result (StepAPI)
// instead of reading it whole first. A stepped result holds the database
// file's read lock while it is open, so that a writer on another
// connection to the file waits for it (its busy time-out, then fails): a
// caller whose other connections may write meanwhile asks for kBesideWriters.
// A user's own setting of either always wins: in the string (either name
// psqlODBC accepts, or its CX flags), in the data source, or for psqlODBC in
// its driver's odbcinst.ini section.
#pragma once

#include <string>

namespace qex {

inline constexpr int kKeepaliveIdleSeconds = 60;
inline constexpr int kKeepaliveIntervalSeconds = 10;
inline constexpr int kSqliteDefaultBusyMilliseconds = 100000;
// The SQLite driver's busy time-out under a QueryTimeout, as above.
constexpr long long SqliteBusyMilliseconds(int queryTimeoutSeconds) {
  return static_cast<long long>(queryTimeoutSeconds) * 500;
}
// Rows per cursor block. Measured on a warehouse-shaped table of 1,000,000
// rows (six columns): 100 rows (the driver's own default) unloads in 1.95 s,
// 1,000 in 1.8 s, 5,000 and 10,000 in 1.5 s, 50,000 in 1.6 s (4,000,000
// rows: 2,000 in 6.5 s, 5,000 and 10,000 in 6.35 s); the block is what the
// driver holds, so the smaller of the fastest keeps wide rows' blocks small.
inline constexpr int kPsqlFetchRows = 5000;

enum class DriverFamily { kOther, kPostgres, kSqlite };

// How the caller wants the drivers to read results.
enum class Streaming {
  kAsConfigured,   // as the string and the drivers' defaults say
  kAlways,         // streamed wherever the driver can
  kBesideWriters,  // streamed where an open result holds off no writer (not SQLite's)
};

// The driver a connection string reaches, through its DRIVER or DSN (the
// first of them, as the driver manager takes it) and the driver manager's
// odbc.ini and odbcinst.ini.
DriverFamily DriverFamilyOf(const std::string& connectionString);

// The connection string with the settings above appended where they apply;
// the streaming ones only as 'streaming' asks for them.
std::string WithDriverSettings(const std::string& connectionString, int queryTimeoutSeconds,
                               Streaming streaming = Streaming::kAsConfigured);

}  // namespace qex
