// A libmariadb connection beside a MariaDB Connector/ODBC one, to the same
// server, database and user, for what no statement through the driver
// reaches: a result read row by row as the server sends it (the driver
// stores every result whole), a file sent for LOAD DATA LOCAL INFILE. Its
// parameters are those the driver reads from the connection string it
// completed (a DSN resolved); its session takes over the ODBC session's
// settings that shape values and what a statement may do, and is proven to
// be the same server, database and user before anything runs on it. Every
// wait for the server is bounded by the run's QueryTimeout (and its grace),
// as the watchdog bounds an ODBC call.
#pragma once

#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"
#include "framework/odbc/diagnostic_slots.h"

struct st_mysql;

namespace qex {

// What libmariadb is given to reach the server that a MariaDB Connector/ODBC
// connection string names, read from the keys the driver reads (the last of
// a key and its aliases wins, as in the driver).
struct LibmariadbParameters {
  std::string host;      // SERVER (SERVERNAME); "localhost" with a socket
  unsigned port = 0;     // PORT, 3306 over TCP when none
  std::string socket;    // SOCKET: the Unix socket instead of TCP
  std::string database;  // DATABASE (DB)
  std::string user;      // UID (USER)
  std::string password;  // PWD (PASSWORD)
  std::string charset;   // CHARSET, else the Unicode driver's utf8mb4
  // SSLKEY, SSLCERT, SSLCA, SSLCAPATH, SSLCIPHER, SSLCRL, SSLCRLPATH,
  // TLSPEERFP (SSLFP), TLSPEERFPLIST (SSLFPLIST), TLSKEYPWD, TLSVERSION,
  // SERVERKEY: as given; SSLVERIFY and FORCETLS as switches.
  std::string sslKey, sslCert, sslCa, sslCaPath, sslCipher, sslCrl, sslCrlPath, tlsPeerFp, tlsPeerFpList,
      tlsKeyPassword, tlsVersion, serverKey;
  bool sslVerify = false;
  bool forceTls = false;
  std::string pluginDir;   // PLUGIN_DIR
  bool readMyCnf = false;  // USE_MYCNF (or the option bit): my.cnf's [odbc]
  bool foundRows = false;  // the option bit 2: matched rows counted as changed
  // Seconds: CONN_TIMEOUT, else the ODBC connection's login time-out;
  // READ_TIMEOUT and WRITE_TIMEOUT, each no longer than the QueryTimeout
  // and its grace. 0: none.
  unsigned connectTimeout = 0, readTimeout = 0, writeTimeout = 0;
};

LibmariadbParameters LibmariadbParametersOf(const std::string& completedOdbcString, int loginTimeoutSeconds,
                                            int queryTimeoutSeconds);

class LibmariadbSession {
 public:
  LibmariadbSession() = default;
  ~LibmariadbSession();
  LibmariadbSession(const LibmariadbSession&) = delete;
  LibmariadbSession& operator=(const LibmariadbSession&) = delete;

  // Connects to the server that 'completedOdbcString' names (the string
  // that 'odbc', connected to MariaDB through the driver, was completed
  // to), proves it the same server, database and user as 'odbc', and takes
  // over its session's settings. False with the reason in 'why' (which
  // never holds the password); the session is then closed.
  bool Open(const std::string& completedOdbcString, DBConnection& odbc, int queryTimeoutSeconds, std::string& why);
  bool open() const { return connection_ != nullptr; }
  void Close();

  // The connection, for libmariadb's calls (libmariadb_library.h); null
  // when closed. After a call on it failed, RecordFailure keeps its account.
  st_mysql* connection() const { return connection_; }
  void RecordFailure();

  // Runs one statement; its rows (read whole: for small results) as texts,
  // NULL as the empty text, into 'rows' when given. affectedRows() then
  // tells the rows it changed (or read).
  bool Run(const std::string& sql, std::vector<std::vector<std::string>>* rows = nullptr);
  unsigned long long affectedRows() const { return affectedRows_; }

  // The server's (or the client's) account of the last failure, in the form
  // of a driver's diagnostics.
  const DiagnosticSlots& diagnostics() const { return diagnostics_; }
  // Its first line, for traces.
  std::string failure() const;

 private:
  bool Connect(const LibmariadbParameters& parameters, std::string& why);
  bool Verify(DBConnection& odbc, std::string& why);
  bool TakeSettings(DBConnection& odbc, std::string& why);

  st_mysql* connection_ = nullptr;
  unsigned long long affectedRows_ = 0;
  DiagnosticSlots diagnostics_;
};

}  // namespace qex
