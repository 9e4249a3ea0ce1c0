// What the drivers of the database products do differently, in the few
// places where the toolkit's ODBC layer must know: picked once per
// connection from the product name the driver reports (DbmsNamed), one
// implementation per product (dbms/<product>.cpp) and the plain ODBC
// default for any other. The connection and its statements ask it; a
// program that does something of its own differently on one product picks
// that by the product's name().
#pragma once

#include <string>
#include <string_view>

namespace qex {

struct DiagnosticRecord;

class Dbms {
 public:
  virtual ~Dbms() = default;

  // The product as the toolkit names it ("ODBC" for the default).
  virtual const char* name() const = 0;

  // The connection string to connect with once more when a connection made
  // with 'given' lacks a setting the toolkit relies on (such as row counts
  // of matched rows); empty when the connection is right as it is.
  virtual std::string ReconnectionString(const std::string& given) const;

  // How values longer than their bound buffer may be read in blocks of
  // rows (several rows per fetch):
  enum class BlockReading {
    kOneRow,           // not at all: one row per fetch
    kWhereValuesFit,   // only when every column's buffer holds its longest
                       // value (the driver cannot read one again in a block)
    kWhereDriverSays,  // as the driver's SQL_GD_BLOCK claim says (checked)
  };
  virtual BlockReading blockReading() const;

  // Where the driver reads a query's rows in blocks through a cursor
  // (psqlODBC's UseDeclareFetch with its Fetch size), limits the block of
  // the queries run next on the connection to 'rows' and gives the block it
  // had, for RestoreFetchBlock once the query ran; -1 where nothing was
  // changed (no such setting, or a block no larger already).
  virtual long LimitFetchBlock(void* connectionHandle, long rows) const;
  virtual void RestoreFetchBlock(void* connectionHandle, long rows) const;

  // The SQL type to bind a parameter of a column of 'sqlType' with: the
  // column's own, or character data where the driver refuses values in the
  // column's type that the server accepts as text.
  virtual int ParameterType(int sqlType) const;

  // A statement that holds every later statement of the session to
  // 'seconds' on the server, for a driver that does not keep the statement
  // time-out (SQL_ATTR_QUERY_TIMEOUT) itself; empty where none is needed.
  virtual std::string SessionTimeLimit(int seconds) const;

  // The answer of a call on the handle as ODBC means it: SQL_ERROR where
  // the driver answered a failure with SQL_SUCCESS_WITH_INFO
  // (FailedWithInfo), else 'returnCode' as it is.
  short Answer(short returnCode, short handleType, void* handle) const;
  // Whether a call the driver answered with SQL_SUCCESS_WITH_INFO failed
  // all the same, judged by the handle's diagnostic records. The default:
  // never.
  virtual bool FailedWithInfo(short handleType, void* handle) const;

  // Whether a column name must be quoted in a statement to be read as
  // itself: one that is not a regular identifier (quoted_name.h), one the
  // product reserves, or one it would fold to other letters. A plain name
  // is written as it is, so the statements of plain tables stay as ever.
  virtual bool NeedsQuotes(std::string_view name) const;

  // Whether a failure, judged by its first diagnostic record, is a transient
  // conflict with another session: a deadlock, a serialization failure, a
  // lock wait time-out, a cluster's certification failure. The server has
  // then rolled back the statement (or its transaction), which may pass
  // when tried again. The default: SQLSTATE 40001.
  virtual bool TransientConflict(const DiagnosticRecord& first) const;
};

// The implementation for a product name as SQLGetInfo(SQL_DBMS_NAME) gives it.
const Dbms& DbmsNamed(const std::string& dbmsName);

// The products the toolkit knows (for DbmsNamed).
const Dbms& PlainOdbcDbms();
const Dbms& SqliteDbms();
const Dbms& PostgresDbms();
const Dbms& MariaDbDbms();

}  // namespace qex
