/*
 * Opens a libpq session next to an ODBC one, checks that both reach the same server, and carries
 * single statements and COPY in both directions over it. Once connected the socket is nonblocking,
 * so an exchange follows one path: send, Flush until libpq's buffer is empty, then read with
 * NextResult or NextCopyLine, which Wait while nothing has arrived. Wait may close the connection,
 * so code after it looks at its answer, connection_ or failed_. Run, ResultTypes and StartCopy
 * clear failed_ and diagnostics_ for a new command; the calls that move COPY data build on the
 * state StartCopy left.
 */
#include "mover/postgres/libpq_session.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <cstring>

#include "framework/odbc/call_watchdog.h"
#include "framework/odbc/catalog_query.h"
#include "framework/text/compare_no_case.h"
#include "framework/text/stop_signals.h"
#include "framework/odbc/connection_attributes.h"
#include "framework/odbc/driver_settings.h"
#include "framework/text/whole_number.h"
#include "mover/postgres/libpq_library.h"

namespace qex {
namespace {

// How often a wait for the server looks for a stop signal.
constexpr int kStopPollMilliseconds = 100;

// The ODBC session's settings that shape how values are read and written
// as text, how names are resolved and what a statement may do: the libpq
// session takes each over where its own differs.
const char* const kSessionSettings[] = {
    "DateStyle",     "IntervalStyle",    "TimeZone",          "extra_float_digits",
    "bytea_output",  "search_path",      "standard_conforming_strings",
    "lc_monetary",   "lc_numeric",       "lc_time",           "array_nulls",
    "row_security",  "session_replication_role",              "default_transaction_isolation",
    "default_transaction_read_only",     "lock_timeout",      "idle_in_transaction_session_timeout",
    "transform_null_equals",             "statement_timeout",
};

// Who and where a session is: equal on both sessions, or no COPY.
constexpr const char* kIdentityQuery =
    "SELECT current_database(), current_user, session_user, pg_catalog.date_part('epoch', pg_catalog.pg_postmaster_start_time())::numeric::text, "
    "coalesce(pg_catalog.inet_server_port()::text, ''), pg_catalog.current_setting('server_version_num')";

// A keepalive setting above 0.
bool PositiveNumber(const std::string& text) {
  // Where no number is read, the answer is the same as for 0, and the caller keeps the keepalive
  // it already has.
  const std::optional<long long> value = ReadWholeNumber(text, kWholeText);
  return value && *value > 0;
}

// libpq's messages end in a line feed and may run over several lines; "a\nb" gives "a", and null
// gives the empty text.
std::string FirstLine(const char* text) {
  std::string line = text == nullptr ? "" : text;
  const std::size_t end = line.find('\n');
  if (end != std::string::npos) line.erase(end);
  return line;
}

}  // namespace

// Built in layers, each replacing what an earlier one set: the toolkit's values, the connection
// string's attributes in their order, then pqopt. With KeepaliveTime=30 the idle time becomes
// "30", and keepalives_idle=10 inside pqopt then makes it "10".
std::vector<LibpqParameter> LibpqParameters(const std::string& completedOdbcString, int connectTimeoutSeconds) {
  std::vector<LibpqParameter> parameters;
  // Replaces in place, so a keyword occurs once in the list and its last value counts.
  const auto set = [&parameters](const std::string& key, const std::string& value) {
    for (LibpqParameter& parameter : parameters) {
      if (parameter.first == key) {
        parameter.second = value;
        return;
      }
    }
    parameters.emplace_back(key, value);
  };
  // The toolkit's keepalives for psqlODBC (driver_settings.h), unless the driver's own say otherwise.
  set("keepalives", "1");
  set("keepalives_idle", std::to_string(kKeepaliveIdleSeconds));
  set("keepalives_interval", std::to_string(kKeepaliveIntervalSeconds));
  // At 0 or less the keyword is left out, and libpq's own default applies unless pqopt names one.
  if (connectTimeoutSeconds > 0) set("connect_timeout", std::to_string(connectTimeoutSeconds));
  std::string options;
  // Several ODBC names lead to one keyword; where a string holds two of them, the later one wins.
  const struct {
    const char* odbc;
    const char* libpq;
  } names[] = {{"Server", "host"},        {"Servername", "host"},         {"Port", "port"},
               {"Database", "dbname"},    {"UID", "user"},                {"Username", "user"},
               {"PWD", "password"},       {"Password", "password"},       {"SSLmode", "sslmode"},
               {"KeepaliveTime", "keepalives_idle"},                      {"D1", "keepalives_idle"},
               {"KeepaliveInterval", "keepalives_interval"},              {"D2", "keepalives_interval"}};
  for (const ConnectionAttribute& attribute : ParseConnectionAttributes(completedOdbcString)) {
    const std::string& key = attribute.key;
    const std::string& value = attribute.value;
    // Held back until the loop is over, so its place in the string does not matter.
    if (EqualsNoCase(key, "pqopt")) {
      options = value;
      continue;
    }
    for (const auto& name : names) {
      if (!EqualsNoCase(key, name.odbc)) continue;
      // Eleven characters take in the underscore, so the plain "keepalives" switch would not
      // match.
      const bool keepalive = std::strncmp(name.libpq, "keepalives_", 11) == 0;
      // The driver's keepalive of 0 or less keeps the system's.
      if (keepalive && !PositiveNumber(value)) break;
      // An empty value of another attribute is still set and replaces an earlier alias:
      // "Server=a;Servername=" leaves host empty, which libpq treats as not given.
      if (!value.empty() || !keepalive) set(name.libpq, value);
      break;
    }
  }
  // pqopt holds libpq's own keywords: they come last and win. (Without
  // libpq no session opens, and its keywords are of no use.)
  std::string notLoaded;
  if (!options.empty() && LoadLibpq(notLoaded)) {
    char* error = nullptr;
    // On a syntax error this returns null and allocates a message: no option is then taken over.
    // Both the message and the array must go back to libpq's own functions.
    PQconninfoOption* parsed = Libpq().PQconninfoParse(options.c_str(), &error);
    if (error != nullptr) Libpq().PQfreemem(error);
    for (PQconninfoOption* option = parsed; option != nullptr && option->keyword != nullptr; ++option) {
      // The array lists the keywords libpq knows, and val is null for those the text does not
      // mention; a std::string must not be made from null.
      if (option->val != nullptr) set(option->keyword, option->val);
    }
    if (parsed != nullptr) Libpq().PQconninfoFree(parsed);
  }
  return parameters;
}

LibpqSession::~LibpqSession() { Close(); }

// Can be called repeatedly, as Open, the failure paths and the destructor do, because both
// pointers are reset. A line handed out by NextCopyLine ends here. diagnostics_ and failed_ are
// kept, so the reason for closing can still be read.
void LibpqSession::Close() {
  if (copyLine_ != nullptr) Libpq().PQfreemem(copyLine_);
  copyLine_ = nullptr;
  if (connection_ != nullptr) Libpq().PQfinish(connection_);
  connection_ = nullptr;
}

bool LibpqSession::Open(const std::string& completedOdbcString, DBConnection& odbc, int queryTimeoutSeconds,
                        std::string& why) {
  Close();
  if (!LoadLibpq(why)) return false;
  std::vector<LibpqParameter> parameters = LibpqParameters(completedOdbcString, odbc.loginTimeout);
  // These hold pointers into the strings of 'parameters', which must stay unchanged until the
  // connect has returned.
  std::vector<const char*> keywords, values;
  for (const LibpqParameter& parameter : parameters) {
    keywords.push_back(parameter.first.c_str());
    values.push_back(parameter.second.c_str());
  }
  // libpq reads the arrays up to the null keyword; no count is passed.
  keywords.push_back(nullptr);
  values.push_back(nullptr);
  // This call blocks: connect_timeout bounds it, not waitMilliseconds_. The final 0 makes libpq
  // take dbname as a plain name and not as a connection string.
  connection_ = Libpq().PQconnectdbParams(keywords.data(), values.data(), 0);
  // Overwrites these copies of the values, the password among them. It has to follow the connect,
  // which still reads them.
  for (LibpqParameter& parameter : parameters) std::fill(parameter.second.begin(), parameter.second.end(), '\0');
  if (connection_ == nullptr || Libpq().PQstatus(connection_) != CONNECTION_OK) {
    // The message belongs to the connection, so it is copied before Close frees it.
    why = "no libpq connection: " + FirstLine(connection_ == nullptr ? "out of memory" : Libpq().PQerrorMessage(connection_));
    Close();
    return false;
  }
  // Set before Verify and TakeSettings, whose commands already go through Wait. The product is in
  // milliseconds; -1 means no limit.
  waitMilliseconds_ = queryTimeoutSeconds > 0 ? (queryTimeoutSeconds + kQueryTimeoutGraceSeconds) * 1000 : -1;
  // The order matters: Flush and Wait count on a nonblocking connection, and no setting is changed
  // before the server is known to be the right one.
  if (Libpq().PQsetnonblocking(connection_, 1) != 0 || !Verify(odbc, why) || !TakeSettings(odbc, queryTimeoutSeconds, why)) {
    // 'why' is empty here when a step failed without a finding of its own; the recorded
    // diagnostics then fill it.
    if (why.empty()) why = "the libpq session could not be set up: " + failure();
    Close();
    return false;
  }
  // The checks ran queries on the caller's connection; its diagnostics start empty for the
  // caller's own statements.
  ClearDiagnostics(odbc.diagnostics);
  return true;
}

// Runs one query on both sessions and compares the rows text by text. The server's start time
// tells apart two servers with equal database, user and port. A Unix socket has no port, which
// reads as the empty text, so a socket session and a TCP session to one server count as different.
bool LibpqSession::Verify(DBConnection& odbc, std::string& why) {
  std::vector<TextRow> odbcRows;
  std::vector<std::vector<std::string>> rows;
  if (!QueryTexts(odbc, kIdentityQuery, {}, odbcRows) || !Run(kIdentityQuery, {}, &rows)) return false;
  if (rows != odbcRows) {
    why = "the libpq connection reached another server, database or user";
    return false;
  }
  return true;
}

// Reads the listed settings from both sessions, sorted by name, and sets on the libpq side those
// whose texts differ. The client encoding comes last and by another route.
bool LibpqSession::TakeSettings(DBConnection& odbc, int queryTimeoutSeconds, std::string& why) {
  std::string names;
  // One parameter carries all the names, as "DateStyle,IntervalStyle,...", and the server splits
  // it.
  for (const char* name : kSessionSettings) names += std::string(names.empty() ? "" : ",") + name;
  // name, setting; read with current_setting, which gives them as SET takes them.
  const std::string query = "SELECT s.name, pg_catalog.current_setting(s.name) FROM pg_catalog.unnest("
                            "pg_catalog.string_to_array(CAST(? AS text), ',')) AS s(name) ORDER BY 1";
  // The same query with libpq's $1 for the ODBC marker. Both need the same ORDER BY, because the
  // rows are paired by position below.
  const std::string libpqQuery = "SELECT s.name, pg_catalog.current_setting(s.name) FROM pg_catalog.unnest("
                                 "pg_catalog.string_to_array($1, ',')) AS s(name) ORDER BY 1";
  std::vector<TextRow> wanted;
  std::vector<std::vector<std::string>> own;
  // Equal row counts make own[i] valid for each i of the loop.
  if (!QueryTexts(odbc, query, {names}, wanted) || !Run(libpqQuery, {names}, &own) || own.size() != wanted.size()) {
    return false;
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    std::string value = wanted[i][1];
    // The run's own limit, as psqlODBC's statements have it.
    if (EqualsNoCase(wanted[i][0], "statement_timeout") && queryTimeoutSeconds > 0) {
      // 30 seconds become "30000", which the server takes as milliseconds; the cast comes first so
      // that the product cannot overflow an int. Where the session already shows this limit as
      // "30s", the texts differ and it is simply set again.
      value = std::to_string(static_cast<long long>(queryTimeoutSeconds) * 1000);
    }
    if (value == own[i][1]) continue;
    // The false makes the setting last for the session; with true it would end with the
    // statement's own transaction.
    if (!Run("SELECT pg_catalog.set_config($1, $2, false)", {wanted[i][0], value})) {
      why = "the libpq session cannot take the setting " + wanted[i][0] + ": " + failure();
      return false;
    }
  }
  // Set through libpq and not with set_config, so that libpq's own record of the encoding changes
  // along with the server's.
  std::vector<TextRow> encoding;
  if (!QueryTexts(odbc, "SELECT pg_catalog.current_setting('client_encoding')", {}, encoding) || encoding.size() != 1 ||
      Libpq().PQsetClientEncoding(connection_, encoding[0][0].c_str()) != 0) {
    why = "the libpq session cannot take the ODBC session's client encoding";
    return false;
  }
  return true;
}

// The limit counts from this call, so a server that keeps sending is not cut off. With 250 ms
// allowed and nothing arriving, the slices are 100, 100 and about 50 ms. Leaving the loop without
// a ready socket closes the connection: callers must not use connection_ after false.
bool LibpqSession::Wait(bool write) {
  using Clock = std::chrono::steady_clock;
  // Input is watched while writing too: a server that is blocked sending to us reads nothing until
  // we take its data.
  pollfd descriptor{Libpq().PQsocket(connection_), static_cast<short>(POLLIN | (write ? POLLOUT : 0)), 0};
  // In slices: a stop signal cannot wake the wait.
  const Clock::time_point start = Clock::now();
  // The clock's epoch stands for "no stop seen yet".
  Clock::time_point stopSeen;
  bool cancelled = false;
  int ready = 0;
  for (;;) {
    int slice = kStopPollMilliseconds;
    const Clock::time_point now = Clock::now();
    if (waitMilliseconds_ >= 0) {
      const auto left = waitMilliseconds_ - std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
      if (left <= 0) break;
      slice = static_cast<int>(std::min<long long>(slice, left));
    }
    // The grace runs from the moment this wait first sees the signal, and one wait asks for a
    // cancel once. The loop then goes on, since the cancelled command still ends with an error on
    // this connection.
    if (!cancelled && StopRequested()) {
      if (stopSeen == Clock::time_point()) stopSeen = now;
      if (now - stopSeen >= std::chrono::seconds(kStopGraceSeconds)) {
        CancelCommand();
        cancelled = true;
      }
    }
    // A hang-up or socket error also counts as ready; the PQconsumeInput that follows reports it.
    ready = poll(&descriptor, 1, slice);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) break;
  }
  // A server silent for longer than any call may take: the connection is
  // given up, as the watchdog gives up an ODBC connection.
  Close();
  diagnostics_.records.assign(1, {"HYT00", 0, "The server did not answer within the QueryTimeout; the connection was closed."});
  diagnostics_.lastReturnCode = -1;
  failed_ = true;
  return false;
}

// PQcancel sends the request over a connection of its own and promises nothing about the outcome.
// Its answer is ignored: if the request fails, the wait goes on to its limit.
void LibpqSession::CancelCommand() {
  PGcancel* cancel = Libpq().PQgetCancel(connection_);
  if (cancel == nullptr) return;
  char reason[256];
  Libpq().PQcancel(cancel, reason, static_cast<int>(sizeof reason));
  Libpq().PQfreeCancel(cancel);
}

// Needed after each send, because a nonblocking PQflush may leave data in libpq's buffer (1) where
// 0 means all of it went out. Input is consumed before the next try, so that a server waiting to
// write can go on reading.
bool LibpqSession::Flush() {
  for (;;) {
    const int flushed = Libpq().PQflush(connection_);
    if (flushed == 0) return true;
    if (flushed < 0) {
      RecordConnectionFailure("08S01");
      return false;
    }
    if (!Wait(true)) return false;
    if (Libpq().PQconsumeInput(connection_) == 0) {
      RecordConnectionFailure("08S01");
      return false;
    }
  }
}

// PQgetResult would block while a command is busy, outside Wait's limit and stop check, so it is
// called only once PQisBusy says no. Callers clear each result and read on to null before they
// send another command.
pg_result* LibpqSession::NextResult() {
  while (connection_ != nullptr && Libpq().PQisBusy(connection_) != 0) {
    if (!Wait(false)) return nullptr;
    if (Libpq().PQconsumeInput(connection_) == 0) {
      RecordConnectionFailure("08S01");
      return nullptr;
    }
  }
  return connection_ == nullptr ? nullptr : Libpq().PQgetResult(connection_);
}

// libpq takes no new command until null has been read. The results are dropped without a look at
// their status; false means that failed_ is set, perhaps by an earlier step.
bool LibpqSession::DrainResults() {
  while (PGresult* result = NextResult()) Libpq().PQclear(result);
  return !failed_;
}

// Call it before Close where libpq's message is wanted, since that goes with the connection. The
// new record replaces earlier ones, and its text is cut to 511 bytes.
void LibpqSession::RecordConnectionFailure(const std::string& sqlState) {
  failed_ = true;
  diagnostics_.lastReturnCode = -1;
  std::string text = connection_ != nullptr ? Libpq().PQerrorMessage(connection_) : "the connection is closed";
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  diagnostics_.records.assign(1, {sqlState, 0, text.substr(0, 511)});
}

// The state and the text belong to the result, so this must come before PQclear. Errors that libpq
// makes itself carry no SQLSTATE and get the general HY000.
void LibpqSession::RecordResultFailure(const pg_result* result) {
  failed_ = true;
  diagnostics_.lastReturnCode = -1;
  const char* state = Libpq().PQresultErrorField(result, PG_DIAG_SQLSTATE);
  std::string text = Libpq().PQresultErrorMessage(result);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  diagnostics_.records.assign(1, {state != nullptr ? state : "HY000", 0, text.substr(0, 511)});
}

std::string LibpqSession::failure() const {
  return diagnostics_.records.empty() ? std::string() : FirstLine(diagnostics_.records[0].text.c_str());
}

// Sends one statement by the extended protocol, which takes no list of statements, and reads all
// its results. After a failure 'rows' may hold part of the answer.
bool LibpqSession::Run(const std::string& sql, const std::vector<std::string>& parameters,
                       std::vector<std::vector<std::string>>* rows) {
  failed_ = false;
  ClearDiagnostics(diagnostics_);
  if (rows != nullptr) rows->clear();
  if (connection_ == nullptr) {
    RecordConnectionFailure("08003");
    return false;
  }
  // Pointers into 'parameters', each read up to its first zero byte.
  std::vector<const char*> values;
  for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
  // The null arrays let the server infer the parameter types and mark the values as text; the
  // final 0 asks for text results.
  if (Libpq().PQsendQueryParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                        nullptr, 0) == 0) {
    RecordConnectionFailure("08S01");
    return false;
  }
  if (!Flush()) return false;
  while (PGresult* result = NextResult()) {
    const ExecStatusType status = Libpq().PQresultStatus(result);
    if (status == PGRES_TUPLES_OK && rows != nullptr && !failed_) {
      for (int r = 0; r < Libpq().PQntuples(result); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < Libpq().PQnfields(result); ++c) row.emplace_back(Libpq().PQgetvalue(result, r, c));
        rows->push_back(std::move(row));
      }
    } else if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && !failed_) {
      // The first failure is the one kept. The loop still reads on to null, or the connection
      // would stay busy for the next command.
      RecordResultFailure(result);
    }
    Libpq().PQclear(result);
  }
  return !failed_;
}

bool LibpqSession::Commit() {
  if (!Run("COMMIT")) return false;
  // After a failure inside the transaction the server answers COMMIT with
  // ROLLBACK; only an idle session committed.
  if (Libpq().PQtransactionStatus(connection_) != PQTRANS_IDLE) {
    diagnostics_.records.assign(1, {"40000", 0, "The transaction was not committed."});
    return false;
  }
  return true;
}

// Prepares the query and asks for its description, so the server parses it but fetches no row. A
// statement without result columns gives true and an empty list.
bool LibpqSession::ResultTypes(const std::string& query, std::vector<unsigned>& types) {
  types.clear();
  failed_ = false;
  ClearDiagnostics(diagnostics_);
  // The empty name is the unnamed statement, which the next prepare replaces, so nothing has to be
  // deallocated. The drain between the two sends is required: libpq runs one command at a time
  // here.
  if (connection_ == nullptr || Libpq().PQsendPrepare(connection_, "", query.c_str(), 0, nullptr) == 0 || !Flush() ||
      !DrainResults() || Libpq().PQsendDescribePrepared(connection_, "") == 0 || !Flush()) {
    // Flush and DrainResults may have recorded the reason already; this fills in for a refused
    // send or a closed connection.
    if (!failed_) RecordConnectionFailure("08S01");
    return false;
  }
  while (PGresult* result = NextResult()) {
    // A description comes back as PGRES_COMMAND_OK with columns but no rows.
    if (Libpq().PQresultStatus(result) == PGRES_COMMAND_OK && !failed_) {
      for (int c = 0; c < Libpq().PQnfields(result); ++c) types.push_back(Libpq().PQftype(result, c));
    } else if (!failed_) {
      RecordResultFailure(result);
    }
    Libpq().PQclear(result);
  }
  return !failed_;
}

bool LibpqSession::StartCopyIn(const std::string& sql) { return StartCopy(sql, PGRES_COPY_IN); }

// A piece may end anywhere, even inside a row, but its size must fit an int. Flushing after each
// piece keeps libpq's buffer from growing with the whole load. True means sent, not accepted: bad
// data may show only in EndCopyIn.
bool LibpqSession::PutCopyData(std::string_view data) {
  if (connection_ == nullptr) return false;
  for (;;) {
    const int put = Libpq().PQputCopyData(connection_, data.data(), static_cast<int>(data.size()));
    if (put == 1) return Flush();
    if (put < 0) {
      RecordConnectionFailure("08S01");
      return false;
    }
    // 0 means that the buffer was full and nothing was queued, so the same piece is offered again.
    if (!Wait(true) || Libpq().PQconsumeInput(connection_) == 0) {
      if (!failed_) RecordConnectionFailure("08S01");
      return false;
    }
  }
}

// The rows stay -1 unless the server confirms the COPY. Its verdict on the data arrives in the
// results read here, after the end marker has been flushed.
bool LibpqSession::EndCopyIn(long long& rows) {
  rows = -1;
  if (connection_ == nullptr) return false;
  for (;;) {
    const int ended = Libpq().PQputCopyEnd(connection_, nullptr);
    if (ended == 1) break;
    if (ended < 0 || !Wait(true) || Libpq().PQconsumeInput(connection_) == 0) {
      if (!failed_) RecordConnectionFailure("08S01");
      return false;
    }
  }
  if (!Flush()) return false;
  while (PGresult* result = NextResult()) {
    if (Libpq().PQresultStatus(result) == PGRES_COMMAND_OK && !failed_) {
      // The command's tag "COPY 1200" reaches this as "1200", so rows becomes 1200.
      rows = LeadingNumber(Libpq().PQcmdTuples(result));
    } else if (!failed_) {
      RecordResultFailure(result);
    }
    Libpq().PQclear(result);
  }
  return !failed_;
}

void LibpqSession::AbandonCopyIn() {
  if (connection_ == nullptr) return;
  // Waiting, flushing and draining can each record over diagnostics_.
  const DiagnosticSlots kept = diagnostics_;
  for (;;) {
    // A message in place of null makes the server fail the COPY.
    const int ended = Libpq().PQputCopyEnd(connection_, "abandoned by the loader");
    if (ended == 1) break;
    if (ended < 0 || !Wait(true) || Libpq().PQconsumeInput(connection_) == 0) {
      // A connection stuck in the copy state can run no other command, so it is given up.
      Close();
      return;
    }
  }
  // The server's error for the abandoned COPY is expected and dropped. An open transaction is
  // aborted by it and needs a rollback before further work.
  if (Flush()) DrainResults();
  // The reason the COPY was abandoned is the one to tell.
  diagnostics_ = kept;
}

bool LibpqSession::StartCopyOut(const std::string& sql) { return StartCopy(sql, PGRES_COPY_OUT); }

// Sends a COPY statement; true once the server is in the copy state it
// starts (in or out), else with the reason recorded.
bool LibpqSession::StartCopy(const std::string& sql, int copyState) {
  failed_ = false;
  ClearDiagnostics(diagnostics_);
  // The simple protocol takes no parameters, so the statement must be complete in 'sql'.
  if (connection_ == nullptr || Libpq().PQsendQuery(connection_, sql.c_str()) == 0 || !Flush()) {
    if (!failed_) RecordConnectionFailure("08S01");
    return false;
  }
  // Read once: while a copy is running, PQgetResult would return the same copy state again without
  // end.
  PGresult* result = NextResult();
  if (result == nullptr) return false;
  const bool copying = Libpq().PQresultStatus(result) == copyState;
  if (!copying) RecordResultFailure(result);
  Libpq().PQclear(result);
  // After a refusal the remaining results are read, so that the connection can take the next
  // command.
  if (!copying) DrainResults();
  return copying;
}

// The view points into copyLine_, which this object owns: it is valid until the next call or
// Close. Lines already handed out count as a complete answer only once 0 has been returned.
int LibpqSession::NextCopyLine(std::string_view& line) {
  if (copyLine_ != nullptr) Libpq().PQfreemem(copyLine_);
  copyLine_ = nullptr;
  if (connection_ == nullptr) return -1;
  for (;;) {
    // The 1 asks for no blocking: a length above 0 is a line, 0 means not yet, -1 the end and -2 a
    // failure.
    const int length = Libpq().PQgetCopyData(connection_, &copyLine_, 1);
    if (length > 0) {
      line = std::string_view(copyLine_, static_cast<std::size_t>(length));
      return 1;
    }
    if (length == 0) {
      if (!Wait(false)) return -1;
      if (Libpq().PQconsumeInput(connection_) == 0) {
        RecordConnectionFailure("08S01");
        return -1;
      }
      continue;
    }
    if (length == -2) {
      RecordConnectionFailure("08S01");
      return -1;
    }
    // The end of the data: the command's own outcome follows.
    while (PGresult* result = NextResult()) {
      if (Libpq().PQresultStatus(result) != PGRES_COMMAND_OK && !failed_) RecordResultFailure(result);
      Libpq().PQclear(result);
    }
    // A COPY that the server breaks off midway also ends its data, and only the result just read
    // tells it from a full one.
    return failed_ ? -1 : 0;
  }
}

}  // namespace qex
