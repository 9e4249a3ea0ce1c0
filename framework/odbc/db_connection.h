// One ODBC environment and connection, with the outcome of its last call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/dbms/dbms.h"
#include "framework/odbc/diagnostic_slots.h"
#include "framework/odbc/driver_settings.h"
#include "framework/odbc/odbc_handle.h"

namespace qex {

// Whether a statement's text is an UPDATE or a DELETE (its first word).
bool IsUpdateOrDelete(const std::string& statementText);
class CallWatchdog;

class DBConnection {
 public:
  DBConnection();  // allocates the handles; the flags tell whether it worked
  ~DBConnection();
  DBConnection(const DBConnection&) = delete;
  DBConnection& operator=(const DBConnection&) = delete;

  void SetConnectionTimeout(int seconds);
  // Connects without any dialog, with the settings the driver is given by
  // default (driver_settings.h). Returns connected. Where the product needs
  // a setting the string lacks, connects once more with it, and under a
  // queryTimeout sets the session's own time limit where the product needs
  // one (see Dbms).
  bool Connect(const std::string& connectionString);
  // Runs one statement that returns no rows and keeps its row count. An
  // execution answered with no data (100) is a failure without diagnostics
  // that leaves the row count as it was; so is an UPDATE or DELETE answered
  // with success and a row count of 0, as some drivers say it touched no row.
  bool ExecuteDirect(const std::string& statementText);
  // As above, with the texts bound in order to the statement's "?" markers,
  // so that their content cannot change the statement.
  bool ExecuteDirect(const std::string& statementText, const std::vector<std::string>& textParameters);
  void Disconnect();

  // Transaction scope for the few operations that must be atomic; everything
  // else runs in the driver's default auto-commit mode.
  bool SetAutoCommit(bool on);
  bool Commit();
  bool Rollback();

  void* connectionHandle() const { return connection_.get(); }
  // A statement handle on the connection, with its query time-out.
  short AllocateStatement(OdbcHandle& statement);
  // The watchdog of the calls under a query time-out or cancelled on a
  // stop (null without either).
  CallWatchdog* watchdog() const { return watchdog_.get(); }
  // Records the diagnostics of a failed call, with the watchdog's account
  // first when it ended the call.
  void RecordFailure(DiagnosticSlots& slots, short handleType, void* handle) const;
  // The first diagnostic record of the latest failure that RecordFailure
  // recorded on the connection or any of its statements (empty once
  // forgotten): what ended a run of statements, whichever failed.
  const DiagnosticRecord& lastFailure() const { return lastFailure_; }
  void ForgetLastFailure() { lastFailure_ = DiagnosticRecord{}; }
  // The driver's file name as the driver reports it (empty when it does
  // not): for choices that depend on how a driver behaves.
  std::string DriverName() const;
  // The data source's product name ("PostgreSQL", "SQLite"), empty when it
  // does not say: for statement forms that not every dialect accepts.
  std::string DbmsName() const;
  // A column name as a statement on this connection writes it: quoted
  // with the driver's identifier quote (SQL_IDENTIFIER_QUOTE_CHAR) where
  // the product needs it (Dbms::NeedsQuotes); empty where the name is
  // written as it is.
  std::string ColumnNameInStatements(const std::string& name) const;
  // What differs for the product connected to (the plain default before).
  const Dbms& dbms() const { return *dbms_; }
  // The connection string as the driver completed it when connecting (a
  // DSN's settings resolved, defaults filled in). It holds the password:
  // it is for a second connection to the same server, never to be shown.
  const std::string& completedConnectionString() const { return completed_; }

  int loginTimeout = 5;
  int connectionTimeout = 0;
  // Seconds every statement may take (the run's QueryTimeout), set before
  // Connect; 0: no limit.
  int queryTimeout = 0;
  // Set before Connect by a program that reads tables of any size: the
  // driver is asked to stream results where the string does not say
  // otherwise (driver_settings.h).
  Streaming streaming = Streaming::kAsConfigured;
  // Set before Connect by a program whose statements may be cancelled when
  // a stop signal came (call_watchdog.h): they get a watchdog without a
  // time limit too.
  bool cancelsOnStop = false;
  bool connected = false;
  long long rowCount = 0;
  bool callSucceeded = false;
  bool succeeded = false;
  DiagnosticSlots diagnostics;

 private:
  void Record(short returnCode);
  bool EndTransaction(short completion);
  bool DriverConnect(const std::string& connectionString);
  void LimitStatementTime();
  std::string InfoText(unsigned short item) const;

  OdbcHandle environment_;
  OdbcHandle connection_;
  const Dbms* dbms_ = &PlainOdbcDbms();
  std::string identifierQuote_;  // empty: the driver has none
  std::string completed_;
  std::unique_ptr<CallWatchdog> watchdog_;
  mutable DiagnosticRecord lastFailure_;  // kept by RecordFailure, which the statements call
};

}  // namespace qex
