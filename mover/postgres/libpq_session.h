// A libpq connection beside a psqlODBC one, to the same server, database
// and user, for what no statement through the driver reaches: PostgreSQL's
// COPY. Its parameters come from the connection string that the driver
// completed (a DSN resolved), mapped to libpq's keywords; its session takes
// over the ODBC session's settings that shape the text of values and the
// resolution of names, and is proven to be the same server, database and
// user before anything runs on it. Every wait for the server is bounded by
// the run's QueryTimeout (and its grace), as the watchdog bounds an ODBC
// call: past it the connection is closed and the call fails. A wait still
// going on kStopGraceSeconds after a stop signal has its command cancelled,
// as the watchdog cancels an ODBC call.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/diagnostic_slots.h"

struct pg_conn;
struct pg_result;

namespace qex {

using LibpqParameter = std::pair<std::string, std::string>;

// libpq's keywords and values for the server that a psqlODBC connection
// string (as the driver completed it) names: host, port, database, user,
// password, SSL mode, keepalives (the driver's settings, else those the
// toolkit gives psqlODBC) and the driver's pqopt, which are libpq's own.
std::vector<LibpqParameter> LibpqParameters(const std::string& completedOdbcString, int connectTimeoutSeconds);

class LibpqSession {
 public:
  LibpqSession() = default;
  ~LibpqSession();
  LibpqSession(const LibpqSession&) = delete;
  LibpqSession& operator=(const LibpqSession&) = delete;

  // Connects to the server that 'completedOdbcString' names (the string
  // that 'odbc', connected to PostgreSQL through psqlODBC, was completed
  // to), proves it the same server, database and user as 'odbc', and takes
  // over its session's settings. False with the reason in 'why' (which
  // never holds the password); the session is then closed.
  bool Open(const std::string& completedOdbcString, DBConnection& odbc, int queryTimeoutSeconds, std::string& why);
  bool open() const { return connection_ != nullptr; }
  void Close();

  // Runs one statement, its parameters bound as text; its rows as texts
  // (NULL as the empty text) into 'rows' when given.
  bool Run(const std::string& sql, const std::vector<std::string>& parameters = {},
           std::vector<std::vector<std::string>>* rows = nullptr);
  // COMMIT, true only where the transaction was committed (an aborted
  // transaction answers COMMIT with a rollback).
  bool Commit();
  // The type of each column of a query's result, by its oid, without
  // running it.
  bool ResultTypes(const std::string& query, std::vector<unsigned>& types);

  // COPY ... FROM STDIN: starts it, sends data, ends it with the rows the
  // server took.
  bool StartCopyIn(const std::string& sql);
  bool PutCopyData(std::string_view data);
  bool EndCopyIn(long long& rows);
  // Ends a COPY FROM STDIN as failed: the server takes none of its data.
  void AbandonCopyIn();
  // COPY ... TO STDOUT: starts it, then each line (its line feed included)
  // until the end: 1 a line, 0 the end, -1 a failure.
  bool StartCopyOut(const std::string& sql);
  int NextCopyLine(std::string_view& line);

  // The server's (or the connection's) account of the last failure, in
  // the form of a driver's diagnostics.
  const DiagnosticSlots& diagnostics() const { return diagnostics_; }
  // Its first line, for traces.
  std::string failure() const;

 private:
  bool StartCopy(const std::string& sql, int copyState);
  bool Verify(DBConnection& odbc, std::string& why);
  bool TakeSettings(DBConnection& odbc, int queryTimeoutSeconds, std::string& why);
  // Waits until the socket can be read (and written, with 'write');
  // false, the connection closed, when the server stays silent too long.
  bool Wait(bool write);
  bool Flush();
  // The next result of the running command (null at its end or on a
  // failure, which failed_ then tells).
  pg_result* NextResult();
  bool DrainResults();
  // Asks the server to cancel the running command (a stop signal came).
  void CancelCommand();
  void RecordConnectionFailure(const std::string& sqlState);
  void RecordResultFailure(const pg_result* result);

  pg_conn* connection_ = nullptr;
  int waitMilliseconds_ = -1;  // -1: no limit
  char* copyLine_ = nullptr;
  bool failed_ = false;
  DiagnosticSlots diagnostics_;
};

}  // namespace qex
