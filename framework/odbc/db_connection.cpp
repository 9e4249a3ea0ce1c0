/*
 * Opens an ODBC connection, adapts it to the database product behind it, and runs statements and
 * transactions on it. Connect goes through DriverConnect, picks the product's rules from the name
 * the driver reports, and may connect a second time or set a time limit for the session. Later
 * calls that may block run inside a WatchedCall, and their return codes go through Record, which
 * sets the public flags. Failures then pass through RecordFailure, which statements on this
 * connection use too. Options such as queryTimeout must be set before Connect, since the watchdog
 * and the driver settings are made there.
 */
#include "framework/odbc/db_connection.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <vector>

#include "framework/text/compare_no_case.h"
#include "framework/odbc/call_watchdog.h"
#include "framework/odbc/driver_settings.h"
#include "framework/odbc/open_sockets.h"
#include "framework/text/quoted_name.h"

namespace qex {

// Takes the letters after leading blanks and opening parentheses: "  update t" gives "update" and
// true. A text that begins with a comment or with WITH gives false, whatever it changes later.
bool IsUpdateOrDelete(const std::string& statementText) {
  std::size_t start = statementText.find_first_not_of(" \t\r\n(");
  if (start == std::string::npos) return false;
  std::size_t end = start;
  while (end < statementText.size() && std::isalpha(static_cast<unsigned char>(statementText[end])) != 0) ++end;
  const std::string word = statementText.substr(start, end - start);
  return EqualsNoCase(word, "UPDATE") || EqualsNoCase(word, "DELETE");
}

// The ODBC version has to be set before a connection handle can be allocated from the environment.
// When a step fails, the connection handle stays empty, and Connect then refuses to run.
DBConnection::DBConnection() {
  Record(environment_.Allocate(SQL_HANDLE_ENV, nullptr));
  if (!callSucceeded) return;
  Record(SQLSetEnvAttr(environment_.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
  if (!callSucceeded) return;
  Record(connection_.Allocate(SQL_HANDLE_DBC, environment_.get()));
  ClearDiagnostics(diagnostics);
}

DBConnection::~DBConnection() { Disconnect(); }

// The last code recorded decides both flags. The diagnostic records are left alone, so a failure
// needs RecordFailure or RecordDiagnostics as well.
void DBConnection::Record(short returnCode) {
  diagnostics.lastReturnCode = returnCode;
  callSucceeded = OdbcSucceeded(returnCode);
  succeeded = callSucceeded;
}

void DBConnection::SetConnectionTimeout(int seconds) {
  if (connection_) {
    Record(SQLSetConnectAttr(connection_.get(), SQL_ATTR_CONNECTION_TIMEOUT,
                             reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0));
  }
  // Kept even when there is no handle or the driver refuses the value; Connect sends it again when
  // it is above 0.
  connectionTimeout = seconds;
}

bool DBConnection::Connect(const std::string& connectionString) {
  if (!connection_) {
    connected = false;
    callSucceeded = succeeded = false;
    return false;
  }
  if (connectionTimeout > 0) {
    SQLSetConnectAttr(connection_.get(), SQL_ATTR_CONNECTION_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connectionTimeout)), 0);
  }
  // These results are not recorded, so a driver without such a timeout can still connect. The
  // login timeout only has an effect when set before connecting.
  SQLSetConnectAttr(connection_.get(), SQL_ATTR_LOGIN_TIMEOUT,
                    reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);
  connected = DriverConnect(connectionString);
  if (!connected) return false;
  // InfoText answers only while 'connected' is true, so the product and its quote can be asked for
  // no earlier than this.
  dbms_ = &DbmsNamed(DbmsName());
  // A blank is the driver's word for no quoting at all.
  identifierQuote_ = InfoText(SQL_IDENTIFIER_QUOTE_CHAR);
  if (identifierQuote_ == " ") identifierQuote_.clear();
  const std::string again = dbms_->ReconnectionString(connectionString);
  if (!again.empty()) {
    // The old watchdog goes first because it was made for the sockets of the connection about to
    // close; DriverConnect makes a new one.
    watchdog_.reset();
    SQLDisconnect(connection_.get());
    connected = DriverConnect(again);
  }
  if (connected && queryTimeout > 0) LimitStatementTime();
  return connected;
}

void DBConnection::LimitStatementTime() {
  const std::string statement = dbms_->SessionTimeLimit(queryTimeout);
  if (statement.empty()) return;
  // A server without such a limit refuses it; the watchdog then ends its
  // calls alone. The connection's own outcome stays as it was.
  const DiagnosticSlots kept = diagnostics;
  // ExecuteDirect would replace the row count on success and the diagnostics on failure, so both
  // are put back afterwards.
  const long long keptRowCount = rowCount;
  ExecuteDirect(statement);
  diagnostics = kept;
  rowCount = keptRowCount;
  // Sets the flags again from the connection's own return code, so a refused time limit does not
  // make a good connection look failed.
  Record(kept.lastReturnCode);
}

bool DBConnection::DriverConnect(const std::string& connectionString) {
  // A writable, terminated text, as the driver manager wants it.
  std::string text = WithDriverSettings(connectionString, queryTimeout, streaming);
  // The sockets that appear while connecting are the connection's own.
  const std::vector<OpenSocket> before = queryTimeout > 0 ? OpenSockets() : std::vector<OpenSocket>();
  std::vector<char> completed(4096, '\0');
  SQLSMALLINT completedLength = 0;
  const SQLRETURN rc = SQLDriverConnect(connection_.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                        SQL_NTS, reinterpret_cast<SQLCHAR*>(completed.data()),
                                        static_cast<SQLSMALLINT>(completed.size()), &completedLength,
                                        SQL_DRIVER_NOPROMPT);
  Record(rc);
  if (!callSucceeded) {
    RecordDiagnostics(diagnostics, SQL_HANDLE_DBC, connection_.get());
    return false;
  }
  // A completed string cut to the buffer is no string to connect with.
  const bool whole = completedLength >= 0 && static_cast<std::size_t>(completedLength) < completed.size();
  // Of the 4096 bytes one is for the terminator: a length of 4095 is whole, 4096 or more was cut
  // and leaves completed_ empty.
  completed_.assign(whole ? completed.data() : "");
  // The completed string can hold the password, so the local buffer is overwritten before it is
  // released.
  std::fill(completed.begin(), completed.end(), '\0');
  if (queryTimeout > 0) {
    watchdog_ = std::make_unique<CallWatchdog>(queryTimeout, NewSockets(before, OpenSockets()));
  } else if (cancelsOnStop) {
    watchdog_ = std::make_unique<CallWatchdog>(0, std::vector<OpenSocket>());
  }
  return true;
}

bool DBConnection::ExecuteDirect(const std::string& statementText) { return ExecuteDirect(statementText, {}); }

// Returns the code without recording it, because a DBStatement records it in its own diagnostics
// while ExecuteDirect records it here.
short DBConnection::AllocateStatement(OdbcHandle& statement) {
  short rc;
  {
    // A call of its own: the MariaDB driver fails it on a lost connection.
    WatchedCall call(watchdog(), nullptr);
    rc = statement.Allocate(SQL_HANDLE_STMT, connection_.get());
  }
  if (OdbcSucceeded(rc) && queryTimeout > 0) {
    // A driver that refuses it still has its calls ended by the watchdog.
    SQLSetStmtAttr(statement.get(), SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout)), 0);
  }
  return rc;
}

// Call it before anything else uses the handle, since the next ODBC call on a handle discards its
// records. lastFailure_ is taken after Explain, so that it holds the watchdog's account when there
// is one.
void DBConnection::RecordFailure(DiagnosticSlots& slots, short handleType, void* handle) const {
  RecordDiagnostics(slots, handleType, handle);
  if (watchdog_) watchdog_->Explain(slots);
  lastFailure_ = slots.first();
}

bool DBConnection::ExecuteDirect(const std::string& statementText, const std::vector<std::string>& textParameters) {
  OdbcHandle statement;
  Record(AllocateStatement(statement));
  if (!callSucceeded) {
    RecordFailure(diagnostics, SQL_HANDLE_DBC, connection_.get());  // where a failed allocation leaves them
    return false;
  }

  // Each parameter keeps its own length: a text is never cut or padded.
  std::vector<SQLLEN> lengths(textParameters.size());
  for (std::size_t i = 0; i < textParameters.size(); ++i) {
    lengths[i] = static_cast<SQLLEN>(textParameters[i].size());
    // The column size of an empty text is given as 1, because drivers may reject 0; lengths[i]
    // still says 0 bytes.
    const SQLULEN columnSize = textParameters[i].empty() ? 1 : textParameters[i].size();
    Record(SQLBindParameter(statement.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                            SQL_VARCHAR, columnSize, 0,
                            const_cast<char*>(textParameters[i].data()), lengths[i], &lengths[i]));
    if (!callSucceeded) {
      RecordDiagnostics(diagnostics, SQL_HANDLE_STMT, statement.get());
      return false;
    }
  }

  std::string text = statementText;
  SQLRETURN rc;
  {
    WatchedCall call(watchdog(), statement.get());
    rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS);
  }
  // The product's rules see the raw code first and may answer with another, so success is judged
  // by their result.
  Record(dbms_->Answer(rc, SQL_HANDLE_STMT, statement.get()));
  if (!callSucceeded) {
    // No data (100) leaves no records; an error leaves the statement's.
    RecordFailure(diagnostics, SQL_HANDLE_STMT, statement.get());
    return false;
  }
  SQLLEN affected = 0;
  Record(SQLRowCount(statement.get(), &affected));
  if (!callSucceeded) return false;
  // An UPDATE that matches nothing thus ends the same way whether the driver says SQL_NO_DATA or
  // success with 0 rows. Other statements with a count of 0 succeed, and rowCount is only written
  // after this test.
  if (affected == 0 && IsUpdateOrDelete(statementText)) {
    Record(SQL_NO_DATA);  // touched no row, as SQL_NO_DATA would have said
    ClearDiagnostics(diagnostics);
    return false;
  }
  rowCount = affected;
  return true;  // the release of the statement handle is not recorded
}

// ODBC wants this order: disconnect, free the connection, then free the environment it came from.
// As the environment goes too, this ends the object's use and is no step towards another Connect.
// The flags report the last release only.
void DBConnection::Disconnect() {
  connected = false;
  watchdog_.reset();
  std::fill(completed_.begin(), completed_.end(), '\0');
  completed_.clear();
  if (!connection_) return;
  short rc = SQLDisconnect(connection_.get());
  rc = connection_.Free();
  rc = environment_.Free();
  callSucceeded = succeeded = OdbcSucceeded(rc);
}

bool DBConnection::SetAutoCommit(bool on) {
  {
    // Turning it on commits an open transaction.
    WatchedCall call(watchdog(), nullptr);
    Record(SQLSetConnectAttr(connection_.get(), SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                             0));
  }
  if (!callSucceeded) RecordFailure(diagnostics, SQL_HANDLE_DBC, connection_.get());
  return callSucceeded;
}

bool DBConnection::EndTransaction(short completion) {
  {
    // No statement is involved, so the watchdog gets no handle to cancel. The scope closes before
    // the failure is recorded, so the diagnostics are read outside the watched time.
    WatchedCall call(watchdog(), nullptr);
    Record(dbms_->Answer(SQLEndTran(SQL_HANDLE_DBC, connection_.get(), completion), SQL_HANDLE_DBC,
                         connection_.get()));
  }
  if (!callSucceeded) RecordFailure(diagnostics, SQL_HANDLE_DBC, connection_.get());
  return callSucceeded;
}

std::string DBConnection::DriverName() const { return InfoText(SQL_DRIVER_NAME); }
std::string DBConnection::DbmsName() const { return InfoText(SQL_DBMS_NAME); }

std::string DBConnection::ColumnNameInStatements(const std::string& name) const {
  // An empty result means "write the name as it is", which StatementName relies on when it falls
  // back to columnName.
  if (identifierQuote_.empty() || !dbms_->NeedsQuotes(name)) return std::string();
  return QuotedName(name, identifierQuote_);
}

std::string DBConnection::InfoText(unsigned short item) const {
  std::array<SQLCHAR, 256> name{};
  SQLSMALLINT length = 0;
  if (!connected || !SQL_SUCCEEDED(SQLGetInfo(connection_.get(), item, name.data(),
                                              static_cast<SQLSMALLINT>(name.size()), &length))) {
    return std::string();
  }
  const char* text = reinterpret_cast<const char*>(name.data());
  // The length is measured in the buffer, at most 255 bytes, instead of taken from the driver,
  // whose 'length' may exceed what was stored when the text was cut.
  return std::string(text, strnlen(text, name.size() - 1));
}

bool DBConnection::Commit() { return EndTransaction(SQL_COMMIT); }
bool DBConnection::Rollback() { return EndTransaction(SQL_ROLLBACK); }

}  // namespace qex
