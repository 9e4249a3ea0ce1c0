#include "mover/sqlite/sqlite_unload.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <thread>

#include "framework/odbc/call_watchdog.h"
#include "framework/odbc/catalog_query.h"
#include "framework/odbc/connection_attributes.h"
#include "framework/odbc/toolkit_diagnostics.h"
#include "framework/text/whole_number.h"
#include "mover/sqlite/sqlite_library.h"

namespace qex {
namespace {

using Clock = std::chrono::steady_clock;

// What can change the value a select gives beyond the file itself: the
// functions (with the flags that tell a built-in from one of an
// extension), collations and virtual-table modules of a connection. The
// driver's own two functions are left out: a select of a table that used
// them would not prepare on the unload's connection.
constexpr const char* kDefinitionsQuery =
    "SELECT 'function', name, builtin, type, enc, narg, flags FROM pragma_function_list "
    "WHERE name NOT IN ('blob_import', 'blob_export') "
    "UNION ALL SELECT 'collation', name, 0, '', '', 0, 0 FROM pragma_collation_list "
    "UNION ALL SELECT 'module', name, 0, '', '', 0, 0 FROM pragma_module_list ORDER BY 1, 2, 3, 4, 5, 6, 7";

// Virtual-machine steps between two looks at the clock while a step runs.
constexpr int kProgressSteps = 1000;
constexpr auto kBusyPause = std::chrono::milliseconds(10);

// The file of the driver's main database, where nothing else is attached
// and the connection holds no temporary object; empty, with the reason in
// 'why', where not.
std::string MainFile(DBConnection& source, std::string& why) {
  std::vector<TextRow> rows;
  if (!QueryTexts(source, "PRAGMA database_list", {}, rows)) {
    why = "the driver's list of databases could not be read";
    return "";
  }
  std::string file;
  for (const TextRow& row : rows) {
    if (row.size() < 3 || (row[1] != "main" && row[1] != "temp")) {
      why = "a database is attached to the driver's connection";
      return "";
    }
    if (row[1] == "main") file = row[2];
  }
  std::vector<TextRow> temporary;
  if (!QueryTexts(source, "SELECT count(*) FROM temp.sqlite_master", {}, temporary) || temporary.size() != 1 ||
      temporary[0].size() != 1 || temporary[0][0] != "0") {
    why = "the driver's connection holds temporary objects";
    return "";
  }
  if (file.empty()) why = "the database is not a file";
  return file;
}

// The driver's X'..' form, which it decodes into bytes for a binary column.
bool DriverHexForm(std::string_view text) {
  return text.size() >= 2 && (text[0] == 'X' || text[0] == 'x') && text[1] == '\'' && text.back() == '\'';
}

}  // namespace

int DriverBusyMilliseconds(const std::string& completedOdbcString) {
  constexpr int kDefault = 100000;
  constexpr long long kLongest = 1000000;
  const std::vector<ConnectionAttribute> attributes = ParseConnectionAttributes(completedOdbcString);
  const ConnectionAttribute* timeout = FindAttribute(attributes, {"Timeout"});
  if (timeout == nullptr) return kDefault;
  const std::optional<long long> value = ReadWholeNumber(timeout->value, kWholeText);
  if (!value) return kDefault;
  return *value < 1 || *value > kLongest ? static_cast<int>(kLongest) : static_cast<int>(*value);
}

SqliteUnload::SqliteUnload() = default;
SqliteUnload::~SqliteUnload() { Close(); }

void SqliteUnload::Closer::operator()(sqlite3* connection) const { SqliteLibrary().sqlite3_close_v2(connection); }
void SqliteUnload::Closer::operator()(sqlite3_stmt* statement) const { SqliteLibrary().sqlite3_finalize(statement); }

void SqliteUnload::Close() {
  statement_.reset();
  connection_.reset();
}

bool SqliteUnload::Open(const std::string& file, std::string& why) {
  sqlite3* connection = nullptr;
  const int opened =
      SqliteLibrary().sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // A connection is returned even where the open failed, for its message.
  connection_.reset(connection);
  if (opened != SQLITE_OK) {
    why = "the database could not be opened: " +
          std::string(connection != nullptr ? SqliteLibrary().sqlite3_errmsg(connection) : "out of memory");
    Close();
    return false;
  }
  SqliteLibrary().sqlite3_busy_handler(connection, &SqliteUnload::OnBusy, this);
  if (limitSeconds_ > 0) {
    SqliteLibrary().sqlite3_progress_handler(connection, kProgressSteps, &SqliteUnload::OnProgress, this);
  }
  return true;
}

bool SqliteUnload::OwnTexts(const std::string& sql, std::vector<std::vector<std::string>>& rows) {
  rows.clear();
  sqlite3_stmt* raw = nullptr;
  if (SqliteLibrary().sqlite3_prepare_v2(connection_.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return false;
  const std::unique_ptr<sqlite3_stmt, Closer> statement(raw);
  const int columns = SqliteLibrary().sqlite3_column_count(raw);
  int stepped;
  while ((stepped = SqliteLibrary().sqlite3_step(raw)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) {
      const unsigned char* text = SqliteLibrary().sqlite3_column_text(raw, c);
      row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(std::move(row));
  }
  return stepped == SQLITE_DONE;
}

bool SqliteUnload::Prepare(DBConnection& source, const std::string& qualifiedName, const ColumnSet& described,
                           int queryTimeout, std::string& why) {
  Close();
  if (!LoadSqlite(why)) return false;
  std::vector<TextRow> version;
  if (!QueryTexts(source, "SELECT sqlite_source_id()", {}, version) || version.size() != 1 || version[0].empty() ||
      version[0][0] != SqliteLibrary().sqlite3_sourceid()) {
    why = "the driver's SQLite is not the build of the library loaded";
    return false;
  }
  const std::string file = MainFile(source, why);
  if (file.empty()) return false;
  limitSeconds_ = queryTimeout;
  deadline_ = Clock::now() + std::chrono::seconds(limitSeconds_ + kQueryTimeoutGraceSeconds);
  busyMilliseconds_ = DriverBusyMilliseconds(source.completedConnectionString());
  if (!Open(file, why)) return false;
  std::vector<TextRow> driverDefinitions, ownDefinitions;
  if (!QueryTexts(source, kDefinitionsQuery, {}, driverDefinitions) || !OwnTexts(kDefinitionsQuery, ownDefinitions) ||
      driverDefinitions != ownDefinitions) {
    why = "the driver's connection has functions, collations or modules of its own";
    return false;
  }
  const std::string query = "SELECT * FROM " + qualifiedName;
  sqlite3_stmt* raw = nullptr;
  if (SqliteLibrary().sqlite3_prepare_v2(connection_.get(), query.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    why = "its select: " + std::string(SqliteLibrary().sqlite3_errmsg(connection_.get()));
    return false;
  }
  statement_.reset(raw);
  const int columns = SqliteLibrary().sqlite3_column_count(raw);
  bool same = static_cast<std::size_t>(columns) == described.size();
  for (int c = 0; same && c < columns; ++c) {
    const char* name = SqliteLibrary().sqlite3_column_name(raw, c);
    same = name != nullptr && described[static_cast<std::size_t>(c)].columnName == name;
  }
  if (!same) {
    why = "its select's columns are not those the driver described";
    return false;
  }
  binary_.assign(described.size(), false);
  for (std::size_t c = 0; c < described.size(); ++c) binary_[c] = IsBinaryType(described[c].sqlType);
  storage_.assign(described.size(), std::string());
  digits_.assign(described.size(), {});
  // The first step begins the read while the driver's probe of the table
  // is still open: where its statement holds the file's shared lock, no
  // write is committed between the two, and the rows are the probe's.
  firstStep_ = Step();
  return true;
}

int SqliteUnload::Step() {
  deadline_ = Clock::now() + std::chrono::seconds(limitSeconds_ + kQueryTimeoutGraceSeconds);
  timedOut_ = false;
  return SqliteLibrary().sqlite3_step(statement_.get());
}

bool SqliteUnload::Start(std::string& why) {
  if (statement_ != nullptr) return true;
  why = "nothing was prepared";
  return false;
}

BulkUnload::Row SqliteUnload::Value(int column, ValueView& value) {
  sqlite3_stmt* statement = statement_.get();
  const SqliteFunctions& library = SqliteLibrary();
  std::string& storage = storage_[static_cast<std::size_t>(column)];
  const bool binary = binary_[static_cast<std::size_t>(column)];
  std::string_view text;
  switch (library.sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      value = {std::string_view(), true};
      return Row::kRow;
    case SQLITE_INTEGER: {
      // The decimal digits SQLite's text of an integer has, without its printf.
      char* digits = digits_[static_cast<std::size_t>(column)].data();
      const long long number = library.sqlite3_column_int64(statement, column);
      const char* end = std::to_chars(digits, digits + kDigitsRoom, number).ptr;
      text = std::string_view(digits, static_cast<std::size_t>(end - digits));
      break;
    }
    case SQLITE_BLOB: {
      // The driver's X'..' text; a binary column reads its bytes back.
      const char* bytes = static_cast<const char*>(library.sqlite3_column_blob(statement, column));
      const int size = library.sqlite3_column_bytes(statement, column);
      storage.assign(binary ? "" : "X'");
      AppendHex(storage, bytes, static_cast<std::size_t>(size));
      if (!binary) storage += '\'';
      value = {storage, false};
      return Row::kRow;
    }
    default: {
      const char* chars = reinterpret_cast<const char*>(library.sqlite3_column_text(statement, column));
      if (chars == nullptr) {
        RecordFailure(SQLITE_NOMEM);
        return Row::kFailed;
      }
      // The driver's copy ends at the first NUL byte.
      const auto bytes = static_cast<std::size_t>(library.sqlite3_column_bytes(statement, column));
      text = std::string_view(chars, strnlen(chars, bytes));
      break;
    }
  }
  if (binary) {
    if (DriverHexForm(text)) return Row::kUnproven;
    // (The text is SQLite's or the digits', never the column's storage.)
    storage.clear();
    AppendHex(storage, text.data(), text.size());
    value = {storage, false};
    return Row::kRow;
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  value = {text, false};
  return Row::kRow;
}

BulkUnload::Row SqliteUnload::Next(std::vector<ValueView>& values, std::size_t& column) {
  int stepped = firstStep_;
  firstStep_ = 0;
  if (stepped == 0) stepped = Step();
  if (stepped == SQLITE_DONE) return Row::kEnd;
  if (stepped != SQLITE_ROW) {
    RecordFailure(stepped);
    return Row::kFailed;
  }
  const int columns = static_cast<int>(binary_.size());
  values.resize(binary_.size());
  for (int c = 0; c < columns; ++c) {
    const Row row = Value(c, values[static_cast<std::size_t>(c)]);
    if (row != Row::kRow) {
      column = static_cast<std::size_t>(c);
      return row;
    }
  }
  return Row::kRow;
}

// As the driver gives a failure of SQLite: HY000, its code as the native
// error; after the time limit, the watchdog's account first.
void SqliteUnload::RecordFailure(int code) {
  ClearDiagnostics(diagnostics_);
  diagnostics_.lastReturnCode = -1;
  if (timedOut_) {
    diagnostics_.records.push_back({"HYT00", 0, kCallEndedText + std::to_string(limitSeconds_) + " seconds"});
  }
  const char* message = connection_ != nullptr ? SqliteLibrary().sqlite3_errmsg(connection_.get()) : "out of memory";
  diagnostics_.records.push_back({"HY000", code, std::string(message) + " (" + std::to_string(code) + ")"});
}

int SqliteUnload::OnProgress(void* self) {
  SqliteUnload& unload = *static_cast<SqliteUnload*>(self);
  if (Clock::now() <= unload.deadline_) return 0;
  unload.timedOut_ = true;
  return 1;
}

// The driver's wait for a lock held elsewhere: pauses of 10 ms up to its
// busy timeout, and no longer than the step's time limit.
int SqliteUnload::OnBusy(void* self, int count) {
  SqliteUnload& unload = *static_cast<SqliteUnload*>(self);
  const Clock::time_point now = Clock::now();
  if (count == 0) unload.busySince_ = now;
  if (now - unload.busySince_ > std::chrono::milliseconds(unload.busyMilliseconds_)) return 0;
  if (unload.limitSeconds_ > 0 && now > unload.deadline_) {
    unload.timedOut_ = true;
    return 0;
  }
  std::this_thread::sleep_for(kBusyPause);
  return 1;
}

}  // namespace qex
