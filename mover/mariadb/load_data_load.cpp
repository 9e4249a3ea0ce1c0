#include "mover/mariadb/load_data_load.h"

#include <cstring>
#include <utility>
#include <vector>

#include "framework/odbc/catalog_query.h"
#include "framework/text/compare_no_case.h"
#include "mover/grouped/escaped_values.h"
#include "mover/mariadb/libmariadb_library.h"
#include "mover/mariadb/mariadb_catalog.h"

namespace qex {
namespace {

// Records are handed over in pieces of about this size: small enough that
// the server loads while the next ones are read, large enough to be few.
// A group's first piece is smaller, so that the server starts at once.
constexpr std::size_t kHandBytes = 64 * 1024;
constexpr std::size_t kFirstHandBytes = 4 * 1024;

// The types whose columns store a LOAD DATA field as they store the same
// text bound as a parameter (both go through the column's store of a
// string); the others (binary types, which the ODBC path binds as bytes,
// BIT, which the driver turns into a number, TIMESTAMP, which gets the
// current time for a NULL, YEAR, ENUM, SET, JSON, TIME) keep the ODBC path.
const char* const kTypesReadAlike[] = {"tinyint", "smallint", "mediumint", "int",     "bigint",     "decimal",
                                       "float",   "double",   "char",      "varchar", "tinytext",   "text",
                                       "mediumtext", "longtext", "date",   "datetime"};

// Character sets in which no byte of a character of several bytes is a
// tab, a line feed or a backslash, so that LOAD DATA's escapes mean what
// they say.
const char* const kPlainCharsets[] = {"utf8mb4", "utf8mb3", "utf8", "latin1", "ascii"};

// The settings that shape how a text becomes a value, or what a statement
// may do: equal on both sessions, or no LOAD DATA.
constexpr const char* kValueSettings =
    "SELECT @@SESSION.sql_mode, @@SESSION.time_zone, @@SESSION.foreign_key_checks, @@SESSION.unique_checks, "
    "@@SESSION.check_constraint_checks, @@SESSION.explicit_defaults_for_timestamp, @@SESSION.character_set_client, "
    "@@SESSION.collation_connection";

template <std::size_t N>
bool Among(const std::string& name, const char* const (&names)[N]) {
  for (const char* known : names) {
    if (EqualsNoCase(name, known)) return true;
  }
  return false;
}

std::string Quoted(const std::string& name) {
  std::string quoted = "`";
  for (const char c : name) quoted += c == '`' ? std::string("``") : std::string(1, c);
  return quoted + "`";
}

// The characters escaped with LOAD DATA's escape character, and their
// escapes' letters.
const ValueEscapes kLoadDataEscapes({{'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\0', '0'}});

// The client library's callbacks: the "file" is the feed.
int OpenFeed(void** feed, const char* /*label*/, void* userData) {
  *feed = userData;
  return 0;
}
int ReadFeed(void* feed, char* buffer, unsigned int length) {
  return static_cast<int>(static_cast<LoadDataFeed*>(feed)->Read(buffer, length));
}
void CloseFeed(void* /*feed*/) {}
int FeedError(void* /*feed*/, char* message, unsigned int length) {
  std::strncpy(message, "the group's records could not be handed over", length);
  if (length > 0) message[length - 1] = '\0';
  return 2000;  // CR_UNKNOWN_ERROR
}

// The statement's text for the insert's columns, or empty (with 'why')
// where a column's type is not proven to read alike.
std::string StatementText(DBConnection& odbc, const DBStatement& insert, const std::string& charset,
                          std::string& why) {
  const MariaDbTable table = FindMariaDbTable(odbc, insert);
  const std::vector<MariaDbColumn> columns = MariaDbColumns(odbc, table);
  std::string list;
  for (const ColumnDescriptor& column : insert.columns) {
    const MariaDbColumn* found = nullptr;
    for (const MariaDbColumn& candidate : columns) {
      if (EqualsNoCase(candidate.name, column.columnName)) found = &candidate;
    }
    if (found == nullptr || !Among(found->dataType, kTypesReadAlike)) {
      why = "a column of a type LOAD DATA is not proven to read alike";
      return std::string();
    }
    list += (list.empty() ? "" : ", ") + Quoted(found->name);
  }
  return "LOAD DATA LOCAL INFILE 'qex-group' INTO TABLE " + Quoted(table.schema) + "." + Quoted(table.name) +
         " CHARACTER SET " + charset + " FIELDS TERMINATED BY 0x09 ESCAPED BY 0x5C LINES TERMINATED BY 0x0A (" +
         list + ")";
}

}  // namespace

void AppendLoadDataValue(std::string& line, const std::string& value, bool isNull) {
  AppendEscapedValue(line, value, isNull, kLoadDataEscapes);
}

std::unique_ptr<LoadDataLoad> LoadDataLoad::Create(std::unique_ptr<LibmariadbSession> session, DBConnection& odbc,
                                                   const DBStatement& insert, std::string& why) {
  std::vector<TextRow> odbcState;
  if (!QueryTexts(odbc, "SELECT @@in_transaction, @@SESSION.character_set_client, @@SESSION.character_set_connection",
                  {}, odbcState) ||
      odbcState.size() != 1 || odbcState[0].size() != 3) {
    why = "the ODBC session's state cannot be read";
    return nullptr;
  }
  if (odbcState[0][0] != "0") {
    why = "the ODBC session holds a transaction";
    return nullptr;
  }
  const std::string& charset = odbcState[0][1];
  if (!Among(charset, kPlainCharsets) || !EqualsNoCase(charset, odbcState[0][2])) {
    why = "the connection's character set " + charset + " is not proven to read alike";
    return nullptr;
  }
  std::vector<TextRow> odbcSettings;
  std::vector<std::vector<std::string>> ownSettings;
  if (!QueryTexts(odbc, kValueSettings, {}, odbcSettings) || !session->Run(kValueSettings, &ownSettings) ||
      odbcSettings != ownSettings) {
    why = "the libmariadb session's settings are not the ODBC session's";
    return nullptr;
  }
  std::string text = StatementText(odbc, insert, charset, why);
  if (text.empty()) return nullptr;
  auto load = std::make_unique<LoadDataLoad>(std::move(session), std::move(text));
  Libmariadb().mysql_set_local_infile_handler(load->session_->connection(), OpenFeed, ReadFeed, CloseFeed, FeedError,
                                              &load->feed_);
  // An empty load proves that both ends allow local files (the server's
  // local_infile, the client's option) and that the statement is sound.
  load->feed_.Reset();
  load->feed_.End();
  load->Start();
  if (!load->Finish() || load->affected_ != 0 || load->warnings_ != 0) {
    why = "LOAD DATA LOCAL is refused: " + load->session_->failure();
    return nullptr;
  }
  // Each group's LOAD DATA then begins its transaction, without a round
  // trip of its own.
  if (!load->session_->Run("SET SESSION autocommit = 0")) {
    why = "the libmariadb session keeps committing each statement: " + load->session_->failure();
    return nullptr;
  }
  return load;
}

LoadDataLoad::~LoadDataLoad() { Discard(); }

void LoadDataLoad::Start() {
  ran_ = false;
  affected_ = 0;
  warnings_ = 0;
  statement_ = std::thread([this] {
    st_mysql* connection = session_->connection();
    const LibmariadbFunctions& library = Libmariadb();
    ran_ = library.mysql_real_query(connection, text_.data(), text_.size()) == 0;
    if (ran_) {
      affected_ = library.mysql_affected_rows(connection);
      warnings_ = library.mysql_warning_count(connection);
    }
    feed_.Finish();
  });
}

bool LoadDataLoad::Finish() {
  if (!statement_.joinable()) return false;
  feed_.End();
  statement_.join();
  if (!ran_) session_->RecordFailure();
  return ran_;
}

bool LoadDataLoad::Begin(bool /*direct*/) {
  buffer_.clear();
  records_ = 0;
  commitFailed_ = false;
  handed_ = false;
  inTransaction_ = session_->open();
  if (!inTransaction_) return false;
  feed_.Reset();
  Start();
  return true;
}

bool LoadDataLoad::Add(const ColumnSet& values) {
  ++records_;
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (c > 0) buffer_ += '\t';
    AppendLoadDataValue(buffer_, values[c].value, values[c].nullFlag == 1);
  }
  buffer_ += '\n';
  return buffer_.size() < (handed_ ? kHandBytes : kFirstHandBytes) || Hand();
}

bool LoadDataLoad::Hand() {
  handed_ = true;
  return feed_.Hand(buffer_);
}

bool LoadDataLoad::Execute(std::size_t& inserted, std::size_t& /*updated*/) {
  const bool handed = buffer_.empty() || Hand();
  // Every record inserted its row, and nothing was refused.
  if (!Finish() || !handed || affected_ != records_ || warnings_ != 0) return false;
  commitFailed_ = !session_->Run("COMMIT");
  if (commitFailed_) return false;
  inTransaction_ = false;
  inserted += records_;
  return true;
}

void LoadDataLoad::Discard() {
  buffer_.clear();
  // A statement still reading its input gets its end: what it loaded is
  // rolled back with the transaction.
  if (statement_.joinable()) Finish();
  if (inTransaction_ && session_->open() && !session_->Run("ROLLBACK")) session_->Close();
  inTransaction_ = false;
}

}  // namespace qex
