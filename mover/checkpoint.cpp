/*
 * Keeps one database row per work file and output table that records how far a load has got.
 * Configure must come first, since its table name and keys go into every statement. A fresh load
 * then calls Begin to replace the row, while a resumed one calls Read, which compares the stored
 * file identity with the present one before it hands out any counts. Write updates the counts
 * through a statement kept prepared between calls, and MarkDone drops that statement and sets the
 * done flag. Failed database calls leave their diagnostics in the object for the caller to report.
 */
#include "mover/checkpoint.h"

#include <sys/stat.h>

#include <memory>
#include <optional>

#include "framework/odbc/db_statement.h"
#include "framework/text/whole_number.h"

namespace qex {
namespace {

// The columns the load counts in, in the order of CheckpointState.
constexpr const char* kCountColumns[] = {"last_record",     "records_read",     "records_inserted",
                                         "records_updated", "records_deleted",  "records_rejected",
                                         "reject_file_bytes"};

// The order must match kCountColumns and the pointer list in Read, because values and columns are
// paired by position alone. A new counter has to be added in all three places.
std::vector<long long> CountsOf(const CheckpointState& state) {
  return {state.lastRecord, state.read,     state.inserted,   state.updated,
          state.deleted,    state.rejected, state.rejectBytes};
}

// "last_record = ?, records_read = ?, ...", in the order of CountsOf.
std::string CountAssignments() {
  std::string text;
  for (const char* column : kCountColumns) text += std::string(text.empty() ? "" : ", ") + column + " = ?";
  return text;
}

// A NULL or a text that is not a whole number gives no value, which Read treats as an unreadable
// checkpoint rather than as zero.
std::optional<long long> NumberIn(const ColumnDescriptor& column) {
  if (column.nullFlag == 1) return std::nullopt;
  return ReadWholeNumber(column.value, kSignedDigits);
}

}  // namespace

bool IdentifyWorkFile(const std::string& name, const std::string& header, WorkFileIdentity& identity) {
  struct stat info{};
  if (::stat(name.c_str(), &info) != 0) return false;
  identity.name = name;
  identity.size = static_cast<long long>(info.st_size);
  // Seconds and nanoseconds are joined into one number, so 5 s and 20 ns become 5000000020 and two
  // writes within the same second can still differ.
  identity.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
  identity.header = header;
  return true;
}

void Checkpoint::Configure(const std::string& table, WorkFileIdentity workFile, const std::string& outTable) {
  table_ = table;
  workFile_ = std::move(workFile);
  outTable_ = outTable;
}

// The two markers are filled from Keys, work file name first, so both must keep the same order.
std::string Checkpoint::Where() const { return " WHERE work_file_name = ? AND out_table_name = ?"; }

Checkpoint::Found Checkpoint::Read(CheckpointState& state, std::string& differs) {
  std::string text = "SELECT work_file_size, work_file_modified, work_file_header, load_done";
  for (const char* column : kCountColumns) text += std::string(", ") + column;
  DBStatement query(target_);
  if (!query.OpenQuery(text + " FROM " + table_ + Where(), Keys())) {
    if (query.lastReturnCode() == 100) return kNone;
    Failed(query.diagnostics);
    return kUnreadable;
  }
  const ColumnSet& row = query.columns;
  std::vector<long long> numbers;
  for (std::size_t c = 0; c < row.size(); ++c) {
    // Column 2 is the header line, the only text in the row. Skipping it leaves numbers as size,
    // modification time, done flag, then the counts from index 3.
    if (c == 2) continue;
    const std::optional<long long> number = NumberIn(row[c]);
    if (!number) return kUnreadable;
    numbers.push_back(*number);
  }
  // Three leading numbers and seven counts make 10, which guards the fixed indexes used below.
  if (numbers.size() != 3 + CountsOf(state).size()) return kUnreadable;
  differs.clear();
  const auto compare = [&](bool same, const std::string& what) {
    if (!same) differs += (differs.empty() ? "" : ", ") + what;
  };
  compare(numbers[0] == workFile_.size, "size " + std::to_string(numbers[0]) + " now " + std::to_string(workFile_.size));
  compare(numbers[1] == workFile_.modified, "modification time");
  compare(row[2].nullFlag != 1 && row[2].value == workFile_.header, "header line");
  // Returning before any assignment leaves the caller's state untouched when the file is another
  // one.
  if (!differs.empty()) return kOtherFile;
  state.done = numbers[2] == 1;
  long long* counts[] = {&state.lastRecord, &state.read,     &state.inserted,   &state.updated,
                         &state.deleted,    &state.rejected, &state.rejectBytes};
  for (std::size_t i = 0; i < std::size(counts); ++i) *counts[i] = numbers[3 + i];
  return kFound;
}

// Delete and insert share one transaction, so a failed insert is rolled back together with the
// delete and the earlier row stays.
bool Checkpoint::Begin(const CheckpointState& state) {
  if (!target_.SetAutoCommit(false)) return Failed(target_.diagnostics);
  // The earlier row, if any; a delete of no row answers as a failure.
  target_.ExecuteDirect("DELETE FROM " + table_ + Where(), Keys());
  std::string columns = "work_file_name, out_table_name, work_file_size, work_file_modified, work_file_header, "
                        "load_done";
  // Numbers are written into the statement as digits; only the three strings, name, output table
  // and header, go through markers.
  std::string values = "?, ?, " + std::to_string(workFile_.size) + ", " + std::to_string(workFile_.modified) + ", ?, 0";
  for (const long long count : CountsOf(state)) values += ", " + std::to_string(count);
  for (const char* column : kCountColumns) columns += std::string(", ") + column;
  const bool written =
      target_.ExecuteDirect("INSERT INTO " + table_ + " (" + columns + ") VALUES (" + values + ")",
                            {workFile_.name, outTable_, workFile_.header}) &&
      target_.Commit();
  if (!written) {
    Failed(target_.diagnostics);
    target_.Rollback();
    target_.SetAutoCommit(true);
    return false;
  }
  return target_.SetAutoCommit(true) || Failed(target_.diagnostics);
}

bool Checkpoint::Write(const CheckpointState& state) {
  // The statement text is fixed by the first call, so later calls only bind new values.
  if (!update_) {
    update_ = std::make_unique<DBStatement>(target_);
    update_->statementText = "UPDATE " + table_ + " SET " + CountAssignments() + Where();
    if (!update_->Prepare()) {
      Failed(update_->diagnostics);
      // Dropping the failed statement makes the next call prepare it again instead of executing
      // one that was never prepared.
      update_.reset();
      return false;
    }
  }
  std::vector<std::string> texts;
  for (const long long count : CountsOf(state)) texts.push_back(std::to_string(count));
  // The keys come last because the WHERE markers follow those of the SET list.
  for (std::string& key : Keys()) texts.push_back(std::move(key));
  return update_->ExecuteWithTexts(texts) || Failed(update_->diagnostics);
}

bool Checkpoint::MarkDone() {
  update_.reset();
  return target_.ExecuteDirect("UPDATE " + table_ + " SET load_done = 1" + Where(), Keys()) ||
         Failed(target_.diagnostics);
}

}  // namespace qex
