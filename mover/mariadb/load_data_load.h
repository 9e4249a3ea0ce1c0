// The grouped load through MariaDB's LOAD DATA LOCAL INFILE, on a libmariadb
// session beside the load's ODBC connection (libmariadb_session.h), for
// InsertOnly. Each group is one transaction of that session:
//   "LOAD DATA LOCAL INFILE 'qex-group' INTO TABLE `db`.`t` CHARACTER SET utf8mb4
//    FIELDS TERMINATED BY 0x09 ESCAPED BY 0x5C LINES TERMINATED BY 0x0A (`A`, `B`)"
// whose "file" is no file: the client library asks a callback for its
// bytes, which are the group's records as they are read (load_data_feed.h),
// one line each, \N for NULL (columns the work file lacks too, as they are
// NULL on the ODBC path), backslash, tab, line feed and NUL escaped. The
// server stores each field as it stores the text of a parameter bound to
// the column (the driver sends the ODBC path's values as strings), in the
// character set of the ODBC session's client, into columns of the types
// proven to read alike; the sessions' settings that shape values are
// equal. LOAD DATA LOCAL turns every refusal (a clash of keys, a value cut,
// out of range or no date, NULL into NOT NULL) into a warning and goes on:
// a group counts only where it raised no warning and inserted one row per
// record; anything else rolls it back for its replay through ODBC. The ODBC
// connection holds no transaction while a group runs here, and a group
// that fails is rolled back before anything runs through ODBC again: the
// two sessions never wait on each other.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "framework/odbc/column_set.h"
#include "framework/odbc/db_connection.h"
#include "framework/odbc/db_statement.h"
#include "mover/grouped/grouped_writer.h"
#include "mover/mariadb/libmariadb_session.h"
#include "mover/mariadb/load_data_feed.h"

namespace qex {

// Appends a value as LOAD DATA reads it back with the escapes above.
void AppendLoadDataValue(std::string& line, const std::string& value, bool isNull);

class LoadDataLoad : public StreamingWriter {
 public:
  // Null (with the reason in 'why') where the session cannot load the
  // table as the ODBC path does: 'insert' is the load's prepared insert.
  static std::unique_ptr<LoadDataLoad> Create(std::unique_ptr<LibmariadbSession> session, DBConnection& odbc,
                                              const DBStatement& insert, std::string& why);
  LoadDataLoad(std::unique_ptr<LibmariadbSession> session, std::string text)
      : session_(std::move(session)), text_(std::move(text)) {}
  ~LoadDataLoad() override;
  LoadDataLoad(const LoadDataLoad&) = delete;
  LoadDataLoad& operator=(const LoadDataLoad&) = delete;

  // The server reads every value as the ODBC path's parameter.
  bool Carries(const ColumnSet&) const override { return true; }
  // Inserts only: 'direct' changes nothing.
  bool Begin(bool direct) override;
  bool Add(const ColumnSet& values) override;
  // Sent as they come: never full.
  bool Full() const override { return false; }
  bool Execute(std::size_t& inserted, std::size_t& updated) override;
  void Discard() override;
  bool usable() const override { return session_->open(); }
  DiagnosticRecord lastFailure() const override {
    const DiagnosticSlots& failure = session_->diagnostics();
    return failure.records.empty() ? DiagnosticRecord{} : failure.records.front();
  }
  bool upserts() const override { return false; }

 private:
  // Starts the statement on its thread; ends its input and waits for it.
  void Start();
  bool Finish();
  bool Hand();

  std::unique_ptr<LibmariadbSession> session_;
  std::string text_;  // the LOAD DATA statement
  LoadDataFeed feed_;
  std::thread statement_;  // runs text_ while the group is read
  std::string buffer_;     // records not yet handed over
  std::size_t records_ = 0;  // added since Begin
  bool handed_ = false;      // a piece of them handed over
  bool inTransaction_ = false;
  // What the statement did, set by its thread.
  bool ran_ = false;
  unsigned long long affected_ = 0;
  unsigned warnings_ = 0;
};

}  // namespace qex
