#include "mover/mariadb/streamed_unload.h"

#include <sys/socket.h>

#include "mover/mariadb/libmariadb_library.h"

namespace qex {
namespace {

// The character set number of binary strings (BINARY, VARBINARY, BLOB).
constexpr unsigned kBinaryCharset = 63;

// A type of the text protocol, whether its values are bytes, and the form
// its text takes, each proven against the driver value by value by the
// unload's tests (random tables of every type here, every session setting
// that changes a value's text).
struct ProvenType {
  enum_field_types type;
  bool binary;  // bytes (a binary string, a BIT the driver describes as binary), else text
  StreamedValueForm form;
};

const std::vector<ProvenType>& ProvenTypes() {
  static const std::vector<ProvenType> types = {
      {MYSQL_TYPE_TINY, false, StreamedValueForm::kText},
      {MYSQL_TYPE_SHORT, false, StreamedValueForm::kText},
      {MYSQL_TYPE_INT24, false, StreamedValueForm::kText},
      {MYSQL_TYPE_LONG, false, StreamedValueForm::kText},
      {MYSQL_TYPE_LONGLONG, false, StreamedValueForm::kText},
      {MYSQL_TYPE_NEWDECIMAL, false, StreamedValueForm::kText},
      {MYSQL_TYPE_FLOAT, false, StreamedValueForm::kText},
      {MYSQL_TYPE_DOUBLE, false, StreamedValueForm::kText},
      {MYSQL_TYPE_DATE, false, StreamedValueForm::kText},
      {MYSQL_TYPE_DATETIME, false, StreamedValueForm::kText},
      {MYSQL_TYPE_TIMESTAMP, false, StreamedValueForm::kText},
      {MYSQL_TYPE_TIME, false, StreamedValueForm::kText},
      {MYSQL_TYPE_YEAR, false, StreamedValueForm::kText},
      {MYSQL_TYPE_STRING, false, StreamedValueForm::kText},
      {MYSQL_TYPE_VAR_STRING, false, StreamedValueForm::kText},
      {MYSQL_TYPE_BLOB, false, StreamedValueForm::kText},
      {MYSQL_TYPE_STRING, true, StreamedValueForm::kBytes},
      {MYSQL_TYPE_VAR_STRING, true, StreamedValueForm::kBytes},
      {MYSQL_TYPE_BLOB, true, StreamedValueForm::kBytes},
      // BIT's bytes: SQL_BIT for BIT(1), a binary type for the others.
      {MYSQL_TYPE_BIT, false, StreamedValueForm::kText},
      {MYSQL_TYPE_BIT, true, StreamedValueForm::kBytes},
  };
  return types;
}

}  // namespace

bool StreamedValueForms(const st_mysql_field* fields, unsigned fieldCount, const ColumnSet& described,
                        std::vector<StreamedValueForm>& forms, std::string& why) {
  forms.clear();
  if (fieldCount != described.size()) {
    why = "the result's columns are not those of the select";
    return false;
  }
  for (std::size_t c = 0; c < described.size(); ++c) {
    const MYSQL_FIELD& field = fields[c];
    // Numbers and times come in the binary character set too: it tells
    // bytes from characters only for the string types.
    const bool stringType =
        field.type == MYSQL_TYPE_STRING || field.type == MYSQL_TYPE_VAR_STRING || field.type == MYSQL_TYPE_BLOB;
    const bool binary = field.type == MYSQL_TYPE_BIT ? IsBinaryType(described[c].sqlType)
                                                     : stringType && field.charsetnr == kBinaryCharset;
    const ProvenType* proven = nullptr;
    for (const ProvenType& type : ProvenTypes()) {
      if (type.type == field.type && type.binary == binary) proven = &type;
    }
    // The ODBC path writes a binary type's bytes as hexadecimal text and
    // any other value as the driver's text: the form must be the one the
    // driver's description leads to.
    const bool describedBinary = IsBinaryType(described[c].sqlType);
    if (proven == nullptr || field.name != described[c].columnName ||
        describedBinary != (proven->form == StreamedValueForm::kBytes)) {
      why = "column " + described[c].columnName + " is of a type whose text libmariadb is not proven to give alike";
      forms.clear();
      return false;
    }
    forms.push_back(proven->form);
  }
  return true;
}

StreamedUnload::~StreamedUnload() { Close(); }

void StreamedUnload::FreeResult() {
  if (result_ == nullptr) return;
  // libmariadb frees a result by reading the rows not yet read: where the
  // unload stopped part way (a row refused), the connection stops reading
  // first, so that they are not read to no use; the connection closed
  // next ends the server's query.
  if (!ended_) shutdown(Libmariadb().mysql_get_socket(session_.connection()), SHUT_RD);
  Libmariadb().mysql_free_result(result_);
  result_ = nullptr;
}

void StreamedUnload::Close() {
  FreeResult();
  session_.Close();
}

bool StreamedUnload::Prepare(DBConnection& source, const std::string& qualifiedName, const ColumnSet& described,
                             int queryTimeout, std::string& why) {
  if (!session_.Open(source.completedConnectionString(), source, queryTimeout, why)) return false;
  // The name as the ODBC session's statement wrote it: the same server,
  // database and sql_mode read it alike.
  query_ = "SELECT * FROM " + qualifiedName;
  const LibmariadbFunctions& m = Libmariadb();
  const std::string describe = query_ + " LIMIT 0";
  if (m.mysql_real_query(session_.connection(), describe.data(), describe.size()) != 0) {
    session_.RecordFailure();
    why = "its select: " + session_.failure();
    return false;
  }
  MYSQL_RES* columns = m.mysql_store_result(session_.connection());
  if (columns == nullptr) {
    session_.RecordFailure();
    why = "its select: " + session_.failure();
    return false;
  }
  const bool proven = StreamedValueForms(m.mysql_fetch_fields(columns), m.mysql_num_fields(columns), described, forms_, why);
  m.mysql_free_result(columns);
  return proven;
}

bool StreamedUnload::Start(std::string& why) {
  const LibmariadbFunctions& m = Libmariadb();
  if (m.mysql_real_query(session_.connection(), query_.data(), query_.size()) == 0) {
    result_ = m.mysql_use_result(session_.connection());
    ended_ = false;
    if (result_ != nullptr) return true;
  }
  session_.RecordFailure();
  why = "its select: " + session_.failure();
  return false;
}

BulkUnload::Row StreamedUnload::Next(std::vector<ValueView>& values, std::size_t& column) {
  column = 0;
  if (result_ == nullptr) return Row::kFailed;
  const LibmariadbFunctions& m = Libmariadb();
  const MYSQL_ROW row = m.mysql_fetch_row(result_);
  if (row == nullptr) {
    // The end of the rows, or a failure part way (the server's or the
    // connection's).
    ended_ = true;
    if (m.mysql_errno(session_.connection()) == 0) return Row::kEnd;
    session_.RecordFailure();
    return Row::kFailed;
  }
  const unsigned long* lengths = m.mysql_fetch_lengths(result_);
  values.resize(forms_.size());
  // Room for every binary value at once, so that no view moves.
  std::size_t bytes = 0;
  for (std::size_t c = 0; c < forms_.size(); ++c) {
    if (forms_[c] == StreamedValueForm::kBytes) bytes += lengths[c] * 2;
  }
  storage_.clear();
  storage_.reserve(bytes);
  for (column = 0; column < forms_.size(); ++column) {
    ValueView& value = values[column];
    value.isNull = row[column] == nullptr;
    if (value.isNull) {
      value.text = std::string_view();
      continue;
    }
    if (forms_[column] == StreamedValueForm::kBytes) {
      const std::size_t from = storage_.size();
      AppendHex(storage_, row[column], lengths[column]);
      value.text = std::string_view(storage_.data() + from, storage_.size() - from);
      continue;
    }
    std::size_t length = lengths[column];
    while (length > 0 && row[column][length - 1] == ' ') --length;
    value.text = std::string_view(row[column], length);
  }
  return Row::kRow;
}

}  // namespace qex
