/*
 * Opens a second connection through libmariadb that matches an existing ODBC one, and runs
 * statements on it. Open loads the library, turns the connection string into parameters, connects,
 * compares the identity of both sessions and copies the ODBC session's settings; a failure at any
 * step after loading closes the connection again. Run sends a statement and reads all its results,
 * and is also what the checks and settings inside Open go through. Failures on the connection are
 * kept by RecordFailure in diagnostics_, from which failure() takes the text for messages.
 */
#include "mover/mariadb/libmariadb_session.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>

#include "framework/odbc/call_watchdog.h"
#include "framework/odbc/catalog_query.h"
#include "framework/odbc/connection_attributes.h"
#include "framework/text/whole_number.h"
#include "mover/mariadb/libmariadb_library.h"

namespace qex {
namespace {

// The driver's option bits (OPTION) that change how it connects.
constexpr unsigned long kFoundRowsOption = 2;
constexpr unsigned long kUseMyCnfOption = 65536;
constexpr unsigned kDefaultPort = 3306;

// The ODBC session's settings that shape the text of values, the rows a
// statement reaches and what it may do: the libmariadb session takes each
// over where its own differs. The character sets come first, in the order
// in which a later one does not undo an earlier.
const char* const kSessionSettings[] = {
    "character_set_client",   "character_set_connection", "collation_connection",     "character_set_results",
    "sql_mode",               "old_mode",                 "time_zone",                "sql_select_limit",
    "max_statement_time",     "tx_isolation",             "tx_read_only",             "autocommit",
    "sql_auto_is_null",       "sql_safe_updates",         "foreign_key_checks",       "unique_checks",
    "check_constraint_checks", "auto_increment_increment", "auto_increment_offset",   "innodb_lock_wait_timeout",
    "lock_wait_timeout",      "div_precision_increment",  "explicit_defaults_for_timestamp",
};

// Who and where a session is: equal on both sessions, or no libmariadb
// session. (A LIMIT of its own: the session's sql_select_limit, which may
// be 0, limits every select without one.)
constexpr const char* kIdentityQuery =
    "SELECT DATABASE(), CURRENT_USER(), @@hostname, @@port, @@socket, @@datadir, @@server_id, VERSION() LIMIT 1";

// The value of the last of 'keys' in the string, empty when none is there.
std::string LastValue(const std::vector<ConnectionAttribute>& attributes, std::initializer_list<const char*> keys) {
  // A key that is absent and one given with an empty value look the same to the callers, which
  // then use their defaults.
  const ConnectionAttribute* attribute = LastAttribute(attributes, keys);
  return attribute != nullptr ? attribute->value : std::string();
}

// A number as the driver reads one (atoi: leading digits, else 0).
long long DriverNumber(const std::string& text) {
  return ReadWholeNumber(text, kLeadingNumber).value_or(0);
}

// A time-out of the string, no longer than the run's limit on a call.
unsigned Bounded(long long given, int queryTimeoutSeconds) {
  // A negative time-out counts as none given. With neither a time-out in the string nor a query
  // time-out the result stays 0, which Connect leaves unset.
  long long seconds = given > 0 ? given : 0;
  if (queryTimeoutSeconds > 0) {
    const long long limit = static_cast<long long>(queryTimeoutSeconds) + kQueryTimeoutGraceSeconds;
    // No time-out of its own means the run's limit applies; otherwise the shorter of the two wins.
    seconds = seconds == 0 ? limit : std::min(seconds, limit);
  }
  // A day at most: 100000 seconds without a query time-out become 86400.
  return static_cast<unsigned>(std::min<long long>(seconds, 86400));
}

// TLSVERSION as the driver takes it: its bits (1, 2, 4) or the names.
std::string TlsVersions(const std::string& given) {
  // Text that is not all digits is taken as names already and passed on unchanged. As bits, 6 (2 +
  // 4) becomes "TLSv1.2,TLSv1.3"; a number with none of the three bits gives an empty text, and
  // the option is then not set.
  const std::optional<long long> bits = ReadWholeNumber(given, kDigitsOnly);
  if (!bits) return given;
  std::string names;
  const struct {
    long long bit;
    const char* name;
  } versions[] = {{1, "TLSv1.1"}, {2, "TLSv1.2"}, {4, "TLSv1.3"}};
  for (const auto& version : versions) {
    if ((*bits & version.bit) != 0) names += std::string(names.empty() ? "" : ",") + version.name;
  }
  return names;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A setting's value as a literal of SET: a number as it is, anything
// else quoted (escaped in the connection's character set).
bool IsNumber(const std::string& value) {
  // Digits with at most one point between them, such as 50.000000, count as a number. A value with
  // a sign, such as the time zone +00:00, does not and is quoted.
  const std::size_t point = value.find('.');
  if (point == std::string::npos) return AllDigits(value, 0, value.size());
  return AllDigits(value, 0, point) && AllDigits(value, point + 1, value.size());
}

}  // namespace

// Only reads the string and connects to nothing. Each missing or unusable value falls back to a
// default here or stays empty or 0, which Connect takes as "not given" for its text and time-out
// options.
LibmariadbParameters LibmariadbParametersOf(const std::string& completedOdbcString, int loginTimeoutSeconds,
                                            int queryTimeoutSeconds) {
  const std::vector<ConnectionAttribute> a = ParseConnectionAttributes(completedOdbcString);
  LibmariadbParameters p;
  p.socket = LastValue(a, {"SOCKET"});
  // With a socket the SERVER key is not looked at.
  p.host = p.socket.empty() ? LastValue(a, {"SERVER", "SERVERNAME"}) : "localhost";
  const long long port = DriverNumber(LastValue(a, {"PORT"}));
  // A port outside 1 to 65535 counts as none: 70000 becomes 3306 over TCP, and 0 with a socket.
  p.port = port > 0 && port < 65536 ? static_cast<unsigned>(port) : (p.socket.empty() ? kDefaultPort : 0);
  p.database = LastValue(a, {"DATABASE", "DB"});
  p.user = LastValue(a, {"UID", "USER"});
  p.password = LastValue(a, {"PWD", "PASSWORD"});
  p.charset = LastValue(a, {"CHARSET"});
  if (p.charset.empty()) p.charset = "utf8mb4";
  p.sslKey = LastValue(a, {"SSLKEY"});
  p.sslCert = LastValue(a, {"SSLCERT"});
  p.sslCa = LastValue(a, {"SSLCA"});
  p.sslCaPath = LastValue(a, {"SSLCAPATH"});
  p.sslCipher = LastValue(a, {"SSLCIPHER"});
  p.sslCrl = LastValue(a, {"SSLCRL"});
  p.sslCrlPath = LastValue(a, {"SSLCRLPATH"});
  p.tlsPeerFp = LastValue(a, {"TLSPEERFP", "SSLFP"});
  p.tlsPeerFpList = LastValue(a, {"TLSPEERFPLIST", "SSLFPLIST"});
  p.tlsKeyPassword = LastValue(a, {"TLSKEYPWD"});
  p.tlsVersion = TlsVersions(LastValue(a, {"TLSVERSION"}));
  p.serverKey = LastValue(a, {"SERVERKEY"});
  p.sslVerify = DriverNumber(LastValue(a, {"SSLVERIFY"})) != 0;
  p.forceTls = DriverNumber(LastValue(a, {"FORCETLS"})) != 0;
  p.pluginDir = LastValue(a, {"PLUGIN_DIR"});
  // OPTION is a sum of bits: 65538 is 65536 + 2, so it turns on both readMyCnf and foundRows
  // below.
  const unsigned long options = static_cast<unsigned long>(DriverNumber(LastValue(a, {"OPTION", "OPTIONS"})));
  p.readMyCnf = DriverNumber(LastValue(a, {"USE_MYCNF"})) != 0 || (options & kUseMyCnfOption) != 0;
  p.foundRows = (options & kFoundRowsOption) != 0;
  const long long connectTimeout = DriverNumber(LastValue(a, {"CONN_TIMEOUT"}));
  // The string's own time-out wins over the login time-out and is capped at a day; a negative
  // login time-out counts as 0. The query time-out plays no part here, unlike for reads and
  // writes.
  p.connectTimeout = static_cast<unsigned>(connectTimeout > 0 ? std::min<long long>(connectTimeout, 86400)
                                                               : std::max(loginTimeoutSeconds, 0));
  p.readTimeout = Bounded(DriverNumber(LastValue(a, {"READ_TIMEOUT"})), queryTimeoutSeconds);
  p.writeTimeout = Bounded(DriverNumber(LastValue(a, {"WRITE_TIMEOUT"})), queryTimeoutSeconds);
  return p;
}

LibmariadbSession::~LibmariadbSession() { Close(); }

// May be called repeatedly: the pointer is null after the first call, which is also how open() and
// Run tell that the session is closed.
void LibmariadbSession::Close() {
  if (connection_ != nullptr) Libmariadb().mysql_close(connection_);
  connection_ = nullptr;
}

// Starts afresh, closing any connection this object still holds. On success the session has the
// identity and the settings of 'odbc'; on failure open() is false.
bool LibmariadbSession::Open(const std::string& completedOdbcString, DBConnection& odbc, int queryTimeoutSeconds,
                             std::string& why) {
  Close();
  ClearDiagnostics(diagnostics_);
  // Comes before anything else that touches the library, since Libmariadb() may be used only after
  // loading succeeded.
  if (!LoadLibmariadb(why)) return false;
  LibmariadbParameters parameters = LibmariadbParametersOf(completedOdbcString, odbc.loginTimeout, queryTimeoutSeconds);
  const bool connected = Connect(parameters, why);
  // The passwords serve only the connect, so this copy of them is overwritten whether it succeeded
  // or not.
  std::fill(parameters.password.begin(), parameters.password.end(), '\0');
  std::fill(parameters.tlsKeyPassword.begin(), parameters.tlsKeyPassword.end(), '\0');
  // The order matters: identity is compared before any setting is changed, so a session on the
  // wrong server is left as it was.
  if (!connected || !Verify(odbc, why) || !TakeSettings(odbc, why)) {
    // Verify and TakeSettings leave 'why' empty when one of their queries fails; the text recorded
    // for this session then completes the reason.
    if (why.empty()) why = "the libmariadb session could not be set up: " + failure();
    Close();
    return false;
  }
  ClearDiagnostics(odbc.diagnostics);
  return true;
}

// Options take effect only when set between mysql_init and mysql_real_connect, so all of them are
// given here. On failure the handle remains, as its error text is still read, and Open closes it.
bool LibmariadbSession::Connect(const LibmariadbParameters& p, std::string& why) {
  const LibmariadbFunctions& m = Libmariadb();
  connection_ = m.mysql_init(nullptr);
  if (connection_ == nullptr) {
    why = "no libmariadb connection: out of memory";
    return false;
  }
  // An empty text is not passed on, so the library's default (or my.cnf's value, where that is
  // read) stays in force.
  const auto text = [&](mysql_option option, const std::string& value) {
    if (!value.empty()) m.mysql_options(connection_, option, value.c_str());
  };
  // Likewise 0 means "not given" and is not passed on as a time-out of 0.
  const auto number = [&](mysql_option option, unsigned value) {
    if (value > 0) m.mysql_options(connection_, option, &value);
  };
  text(MYSQL_PLUGIN_DIR, p.pluginDir);
  if (p.readMyCnf) text(MYSQL_READ_DEFAULT_GROUP, "odbc");
  text(MYSQL_SET_CHARSET_NAME, p.charset);
  number(MYSQL_OPT_CONNECT_TIMEOUT, p.connectTimeout);
  number(MYSQL_OPT_READ_TIMEOUT, p.readTimeout);
  number(MYSQL_OPT_WRITE_TIMEOUT, p.writeTimeout);
  // The driver connects over TCP unless given a socket, "localhost" too.
  unsigned protocol = p.socket.empty() ? MYSQL_PROTOCOL_TCP : MYSQL_PROTOCOL_SOCKET;
  m.mysql_options(connection_, MYSQL_OPT_PROTOCOL, &protocol);
  // One of these five keys asks for TLS just as FORCETLS does. The TLS version below is passed on
  // only with one of the five.
  const bool ssl = !p.sslKey.empty() || !p.sslCert.empty() || !p.sslCa.empty() || !p.sslCaPath.empty() ||
                   !p.sslCipher.empty();
  const my_bool on = 1;
  if (ssl || p.forceTls) m.mysql_options(connection_, MYSQL_OPT_SSL_ENFORCE, &on);
  text(MYSQL_OPT_SSL_KEY, p.sslKey);
  text(MYSQL_OPT_SSL_CERT, p.sslCert);
  text(MYSQL_OPT_SSL_CA, p.sslCa);
  text(MYSQL_OPT_SSL_CAPATH, p.sslCaPath);
  text(MYSQL_OPT_SSL_CIPHER, p.sslCipher);
  if (ssl) text(MARIADB_OPT_TLS_VERSION, p.tlsVersion);
  // Passed on even when off, unlike the options above, so that the connection string decides and
  // not the library's default.
  const my_bool verify = p.sslVerify ? 1 : 0;
  m.mysql_options(connection_, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
  text(MYSQL_OPT_SSL_CRL, p.sslCrl);
  text(MYSQL_OPT_SSL_CRLPATH, p.sslCrlPath);
  text(MYSQL_SERVER_PUBLIC_KEY, p.serverKey);
  text(MARIADB_OPT_TLS_PEER_FP, p.tlsPeerFp);
  text(MARIADB_OPT_TLS_PEER_FP_LIST, p.tlsPeerFpList);
  text(MARIADB_OPT_TLS_PASSPHRASE, p.tlsKeyPassword);
  // Null tells the library that no value was given. The pointer leads into the strings of 'p',
  // which outlive the call.
  const auto orNull = [](const std::string& value) { return value.empty() ? nullptr : value.c_str(); };
  // Whether an update counts the rows it matched or only those it changed is fixed at connect time
  // by CLIENT_FOUND_ROWS, so it has to be given here. CLIENT_MULTI_RESULTS lets a statement return
  // more than one result, which Run reads to the end.
  if (m.mysql_real_connect(connection_, orNull(p.host), p.user.c_str(), p.password.c_str(), orNull(p.database), p.port,
                           orNull(p.socket), CLIENT_MULTI_RESULTS | (p.foundRows ? CLIENT_FOUND_ROWS : 0)) == nullptr) {
    why = "no libmariadb connection: " + FirstLine(m.mysql_error(connection_));
    return false;
  }
  return true;
}

// Runs the same query on both sessions and compares the rows as text. 'why' is set only for a
// mismatch; when a query fails it stays as it was and Open words the reason.
bool LibmariadbSession::Verify(DBConnection& odbc, std::string& why) {
  std::vector<TextRow> odbcRows;
  std::vector<std::vector<std::string>> rows;
  if (!QueryTexts(odbc, kIdentityQuery, {}, odbcRows) || !Run(kIdentityQuery, &rows)) return false;
  // The same server with another default database already differs in the first column, and is
  // refused.
  if (rows != odbcRows) {
    why = "the libmariadb connection reached another server, database or user";
    return false;
  }
  return true;
}

// Reads the listed settings from both sessions with one query, then sets on this one those that
// differ, in the order of the list. The first setting that is refused ends the work with false,
// with earlier ones already changed; Open then closes the session.
bool LibmariadbSession::TakeSettings(DBConnection& odbc, std::string& why) {
  std::string names;
  // Gives 'character_set_client','character_set_connection' and so on, for the IN list.
  for (const char* name : kSessionSettings) names += std::string(names.empty() ? "'" : ",'") + name + "'";
  // Not SHOW VARIABLES, which the session's sql_select_limit cuts short.
  const std::string query =
      "SELECT LOWER(VARIABLE_NAME), VARIABLE_VALUE FROM information_schema.SESSION_VARIABLES WHERE LOWER(VARIABLE_NAME) "
      "IN (" + names + ") LIMIT 1000";
  std::vector<TextRow> wanted;
  std::vector<std::vector<std::string>> own;
  if (!QueryTexts(odbc, query, {}, wanted) || !Run(query, &own)) return false;
  const LibmariadbFunctions& m = Libmariadb();
  bool namesSet = false;  // SET NAMES changed the character sets read before
  for (const char* name : kSessionSettings) {
    // The query returns the names in lower case, as the list has them, so a plain comparison finds
    // them.
    const auto find = [name](const std::vector<std::vector<std::string>>& rows) -> const std::string* {
      for (const std::vector<std::string>& row : rows) {
        if (row.size() == 2 && row[0] == name) return &row[1];
      }
      return nullptr;
    };
    const std::string* value = find(wanted);
    // This value was read before the loop. Once the character set has been changed it may no
    // longer be true, so from then on equal texts are not trusted and each setting found is sent.
    const std::string* current = find(own);
    // A setting this server does not have is on neither session.
    if (value == nullptr || (current != nullptr && *current == *value && !namesSet)) continue;
    std::string literal;
    if (value->empty() && std::string(name) == "character_set_results") {
      literal = "NULL";  // results sent as stored
    } else if (IsNumber(*value)) {
      literal = *value;
    } else {
      // Escaping can at most double the bytes, and the library adds a closing zero byte. For a'b
      // the buffer has 7 bytes, 4 are written, and the resize cuts the text to those 4.
      std::string escaped(value->size() * 2 + 1, '\0');
      escaped.resize(m.mysql_real_escape_string(connection_, &escaped[0], value->c_str(), value->size()));
      literal = "'" + escaped + "'";
    }
    // The client's own character set follows the connection's, so that
    // what it escapes and reads is in the set the server uses.
    const bool client = std::string(name) == "character_set_client";
    namesSet = namesSet || client;
    // This changes the client's character set and, on the server, those of the connection and the
    // results as well, which is why namesSet makes the following settings be sent again. After
    // success the SET SESSION below still runs for this setting too.
    if (client && m.mysql_set_character_set(connection_, value->c_str()) != 0) {
      // Run records its own failures, but this call went past it, so its error must be recorded
      // before failure() is read below.
      RecordFailure();
    } else if (Run("SET SESSION " + std::string(name) + " = " + literal)) {
      continue;
    }
    why = "the libmariadb session cannot take the setting " + std::string(name) + ": " + failure();
    return false;
  }
  return true;
}

// Replaces what was recorded before with one record. It must be called right after the failed
// call, because the library keeps only the error of its latest call on the connection.
void LibmariadbSession::RecordFailure() {
  diagnostics_.lastReturnCode = -1;
  if (connection_ == nullptr) {
    diagnostics_.records.assign(1, {"08003", 0, "The connection is closed."});
    return;
  }
  const LibmariadbFunctions& m = Libmariadb();
  std::string text = m.mysql_error(connection_);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const unsigned number = m.mysql_errno(connection_);
  std::string state = m.mysql_sqlstate(connection_) != nullptr ? m.mysql_sqlstate(connection_) : "";
  // 00000 is the state for success and would contradict the failure, so the general error state
  // HY000 stands in for it or for an empty state.
  if (state.empty() || state == "00000") state = "HY000";
  // As the driver tells them: a connection lost (the client's 2006 and
  // 2013, the server's 1160 for the same) is a communication link failure.
  if ((number == 2006 || number == 2013 || number == 1160) && state == "HY000") state = "08S01";
  diagnostics_.records.assign(1, {state, static_cast<std::int32_t>(number), text.substr(0, 511)});
}

// Empty when nothing has been recorded since the diagnostics were last cleared.
std::string LibmariadbSession::failure() const {
  return diagnostics_.records.empty() ? std::string() : FirstLine(diagnostics_.records[0].text);
}

// Sends the statement and reads its results until none is left, because the connection takes no
// new statement while results are waiting. The rows of several results all end up in the one
// 'rows'; after a failure it may hold those read so far.
bool LibmariadbSession::Run(const std::string& sql, std::vector<std::vector<std::string>>* rows) {
  // Cleared first, so that the diagnostics and the row count describe this statement and not an
  // earlier one.
  ClearDiagnostics(diagnostics_);
  affectedRows_ = 0;
  if (rows != nullptr) rows->clear();
  if (connection_ == nullptr) {
    RecordFailure();
    return false;
  }
  const LibmariadbFunctions& m = Libmariadb();
  if (m.mysql_real_query(connection_, sql.data(), sql.size()) != 0) {
    RecordFailure();
    return false;
  }
  bool failed = false;
  for (;;) {
    MYSQL_RES* result = m.mysql_store_result(connection_);
    // A null result is normal for a statement that returns no rows, such as SET. A field count
    // other than 0 says that there should have been a result, so reading it failed.
    if (result == nullptr && m.mysql_field_count(connection_) != 0) {
      RecordFailure();
      return false;
    }
    if (result != nullptr) {
      const unsigned fields = m.mysql_num_fields(result);
      while (MYSQL_ROW row = m.mysql_fetch_row(result)) {
        const unsigned long* lengths = m.mysql_fetch_lengths(result);
        if (rows == nullptr) continue;
        std::vector<std::string> texts;
        // The length comes from the library and not from a closing zero, so values with zero bytes
        // inside stay whole. A null pointer gets length 0 and becomes the empty text.
        for (unsigned c = 0; c < fields; ++c) texts.emplace_back(row[c] != nullptr ? row[c] : "", row[c] != nullptr ? lengths[c] : 0);
        rows->push_back(std::move(texts));
      }
      m.mysql_free_result(result);
    }
    // Read before moving on, as the next result replaces the count; after several results the last
    // one's count remains.
    affectedRows_ = m.mysql_affected_rows(connection_);
    // Below 0 there are no more results, 0 means another one is ready for the loop, and above 0
    // the next one failed.
    const int next = m.mysql_next_result(connection_);
    if (next < 0) break;
    if (next > 0) {
      if (!failed) RecordFailure();
      failed = true;
      break;
    }
  }
  return !failed;
}

}  // namespace qex
