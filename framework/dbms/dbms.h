// What differs between the database products behind the drivers, in the
// few places where the toolkit must know: picked once per connection from
// the product name the driver reports (DbmsNamed), one implementation per
// product (dbms_<product>.cpp) and the plain ODBC default for any other.
// The programs ask it; none of them tests a product or driver name itself.
#pragma once

#include <string>
#include <vector>

namespace qex {

class DBConnection;
class DBStatement;

// The forms of multi-row and set-based statements a product has, for the
// mover's grouped loads (kOther: none the toolkit uses).
enum class Dialect { kOther, kSqlite, kPostgres, kMariaDb };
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

  // The multi-row and set-based statement forms the product has.
  virtual Dialect dialect() const;

  // Plans every execution of a prepared statement alike, so that its outcome
  // does not depend on how often it ran before (PostgreSQL plans the first
  // executions with their values, and there a value too long for its column
  // fails an update that changes no row, later ones without them). True
  // where the session's statements keep no such history.
  virtual bool PlanStatementsAlike(DBConnection& connection) const;

  // Makes the session refuse a value that does not fit its column, where the
  // server would otherwise store it cut or changed with a warning and the
  // driver answer success (a load must never lose characters without a
  // word). Nothing to do where the server always refuses such values.
  virtual void RefuseValuesThatDoNotFit(DBConnection& connection) const;

  // Whether the driver wraps every statement of a transaction in a savepoint
  // of its own (two more round trips each): then a record's statements cost
  // less one per commit than in a group's transaction.
  virtual bool savepointPerStatement() const;

  // Whether a load with CommitInterval may group its records into
  // transactions and multi-row statements, the mover's own proofs of
  // exactness applying; where not, it loads one statement per commit.
  virtual bool groupsLoads() const;

  // The SQL type to bind a parameter of a column of 'sqlType' with: the
  // column's own, or character data where the driver refuses values in the
  // column's type that the server accepts as text.
  virtual int ParameterType(int sqlType) const;

  // A statement that holds every later statement of the session to
  // 'seconds' on the server, for a driver that does not keep the statement
  // time-out (SQL_ATTR_QUERY_TIMEOUT) itself; empty where none is needed.
  virtual std::string SessionTimeLimit(int seconds) const;

  // For each column of the table that 'named' names, in the order of
  // named.columns, whether its described size is no limit the toolkit may
  // enforce (a driver's default for a type declared without a length, or a
  // limit the driver cannot state in characters): as a parameter the column
  // then takes a value of any length, which the data source judges. The
  // default: the long types, whose described size is the largest any value
  // may have, never a declared length.
  virtual std::vector<bool> NominalSizes(DBConnection& connection, const DBStatement& named) const;
  // Judging a failed statement by its first diagnostic record. Refused: the
  // data source refused the values it was given (a constraint, a value out
  // of range or not of its column's type), which another record may pass.
  // The default: SQLSTATE classes 21, 22, 23, 27 and 44.
  virtual bool RefusedValues(const DiagnosticRecord& first) const;
  // Lost: the connection went (or the call was ended) before the answer
  // came, so that the statement may have been committed unseen. The
  // default: SQLSTATE class 08 and the time-outs HYT00 and HYT01.
  virtual bool LostConnection(const DiagnosticRecord& first) const;

  // The answer of a call on the handle as ODBC means it: SQL_ERROR where
  // the driver answered a failure with SQL_SUCCESS_WITH_INFO
  // (FailedWithInfo), else 'returnCode' as it is.
  short Answer(short returnCode, short handleType, void* handle) const;
  // Whether a call the driver answered with SQL_SUCCESS_WITH_INFO failed
  // all the same, judged by the handle's diagnostic records. The default:
  // never.
  virtual bool FailedWithInfo(short handleType, void* handle) const;
};

// The implementation for a product name as SQLGetInfo(SQL_DBMS_NAME) gives it.
const Dbms& DbmsNamed(const std::string& dbmsName);

// The products the toolkit knows (for DbmsNamed).
const Dbms& PlainOdbcDbms();
const Dbms& SqliteDbms();
const Dbms& PostgresDbms();
const Dbms& MariaDbDbms();

}  // namespace qex
