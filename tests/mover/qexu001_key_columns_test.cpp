// QEXU001's KeyColumns: tables whose keys are not named PK_... (pgbench's
// and sysbench's shapes) load under every policy exactly as the same table
// with its key columns renamed PK_... does; a keyless table is refused by
// the policies that find rows by their keys, before any record.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

struct ShapeColumn {
  const char* name;
  const char* type;
  int sqlType;  // as the work file's header gives it
  bool key;
};

struct Shape {
  const char* table;
  std::vector<ShapeColumn> columns;
  const char* keyColumns;  // the KeyColumns the load names them with
  const char* extra;       // further DDL on the table, {t} its name
};

// The tables' shapes as the benchmark tools create them (without their
// foreign keys), and the way the load names the keys.
const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"accounts",
       {{"aid", "integer NOT NULL", 4, true},
        {"bid", "integer", 4, false},
        {"abalance", "integer", 4, false},
        {"filler", "char(84)", 1, false}},
       "AID",
       ""},
      {"sbtest",
       {{"id", "integer NOT NULL", 4, true},
        {"k", "integer NOT NULL", 4, false},
        {"c", "char(120) NOT NULL", 1, false},
        {"pad", "char(60) NOT NULL", 1, false}},
       "PrimaryKey",
       "CREATE INDEX k_{t} ON {t} (k)"},
      // Keyless in the catalog: the key the load is told of does not
      // identify rows, so an update may find several.
      {"history",
       {{"tid", "integer", 4, true},
        {"bid", "integer", 4, false},
        {"aid", "integer", 4, true},
        {"delta", "integer", 4, false},
        {"mtime", "timestamp NOT NULL", 93, false},
        {"filler", "char(22)", 1, false}},
       "tid , aid",
       ""},
  };
  return shapes;
}

std::string ColumnName(const ShapeColumn& column, bool renamed) {
  return (renamed && column.key ? "pk_" : "") + std::string(column.name);
}

std::string Replaced(std::string text, const std::string& table) {
  for (std::size_t at; (at = text.find("{t}")) != std::string::npos;) text.replace(at, 3, table);
  return text;
}

std::string CreateText(const Shape& shape, const std::string& table, bool renamed) {
  std::string text = "CREATE TABLE " + table + " (";
  std::string primaryKey;
  for (const ShapeColumn& column : shape.columns) {
    text += ColumnName(column, renamed) + " " + column.type + ", ";
    if (column.key && std::string(shape.table) != "history") {
      primaryKey += (primaryKey.empty() ? "" : ", ") + ColumnName(column, renamed);
    }
  }
  if (primaryKey.empty()) {
    text.erase(text.size() - 2);
    return text + ")";
  }
  return text + "PRIMARY KEY (" + primaryKey + "))";
}

std::string Header(const Shape& shape, bool renamed) {
  std::string line = std::to_string(shape.columns.size());
  for (const ShapeColumn& column : shape.columns) {
    const int size = column.sqlType == 93 ? 26 : column.sqlType == 1 ? 120 : 10;
    line += "~" + ColumnName(column, renamed) + "~" + (renamed && column.key ? "1" : "0") + "~" +
            std::to_string(column.sqlType) + "~" + std::to_string(size) + "~0~1";
  }
  return line + "~\n";
}

// Values for a record of key 'key' (random otherwise); keys repeat, so that
// records meet rows already there and each other.
std::string Value(const ShapeColumn& column, int key, std::mt19937& random) {
  if (column.key) return std::to_string(key);
  const int n = std::uniform_int_distribution<int>(0, 9999)(random);
  if (column.sqlType == 93) return "2024-0" + std::to_string(1 + n % 9) + "-1" + std::to_string(n % 10) + " 10:2" +
                                   std::to_string(n % 10) + ":0" + std::to_string(n % 7);
  if (column.sqlType == 1) return "text " + std::to_string(n);
  return std::to_string(n - 5000);
}

std::string Records(const Shape& shape, std::mt19937& random, int count) {
  std::string lines;
  for (int r = 0; r < count; ++r) {
    const int key = std::uniform_int_distribution<int>(1, 20)(random);
    std::string line = std::to_string(shape.columns.size());
    for (const ShapeColumn& column : shape.columns) {
      const bool null = !column.key && std::string(column.type).find("NOT NULL") == std::string::npos &&
                        std::uniform_int_distribution<int>(0, 5)(random) == 0;
      line += "~" + (null ? std::string() : Value(column, key, random)) + "~" + (null ? "1" : "0");
    }
    lines += line + "~\n";
  }
  return lines;
}

class MoverKeyColumns : public WarehouseTest {
 protected:
  struct Outcome {
    int exitStatus;
    std::vector<std::string> numbers;
    Rows audit;
    Rows rows;
    std::string err;
    std::string path;  // the trace's Load_Path
  };

  Outcome Load(const Shape& shape, const std::string& table, bool renamed, const std::string& records,
               const std::vector<std::string>& extra) const {
    const std::string work = dir_.File(table + ".dat");
    WriteFile(work, Header(shape, renamed) + records);
    db().Execute({"DELETE FROM dw_audit_table"});
    const ProgramResult r = RunMover(Join(Join(TableArguments(db(), "Out", table),
                                               {"WorkFileName=" + work, "DataMovementOption=Load", "Audit=Yes"}),
                                          extra));
    std::string order;
    for (const ShapeColumn& column : shape.columns) order += (order.empty() ? "" : ", ") + ColumnName(column, renamed);
    std::string path;
    for (const std::string& line : r.OutLines()) {
      if (line.rfind("Load_Path=", 0) == 0) path = line.substr(10);
    }
    return {r.exitStatus, MessageNumbers(r.err),
            db().Query("SELECT field_name, total_rows FROM dw_audit_table ORDER BY field_name"),
            db().Query("SELECT * FROM " + table + " ORDER BY " + order), r.err, path};
  }

  void Create(const Shape& shape, const std::string& table, bool renamed, const std::string& rows) const {
    std::vector<std::string> statements = {"DROP TABLE IF EXISTS " + table, CreateText(shape, table, renamed)};
    if (*shape.extra != '\0') statements.push_back(Replaced(shape.extra, table));
    db().Execute(statements);
    if (!rows.empty()) {
      // The same rows in both tables, loaded as records.
      const Outcome seeded = Load(shape, table, renamed, rows, {"InsertUpdateOption=InsertOnly"});
      ASSERT_EQ(seeded.exitStatus, 0) << seeded.err;
    }
  }

  TempDir dir_;
};

// Audit rows name the table: compare the counts only.
std::vector<std::string> Counts(const Rows& audit) {
  std::vector<std::string> counts;
  for (const Row& row : audit) counts.push_back(row[1].value_or("NULL"));
  return counts;
}

TEST_P(MoverKeyColumns, LoadsAsTheSameTableWithItsKeysNamedPk) {
  std::mt19937 random(20270102);
  for (const Shape& shape : Shapes()) {
    for (const char* policy : {"InsertOnly", "InsertThenUpdate", "UpdateThenInsert", "InsertThenDeleteInsert"}) {
      for (const char* interval : {"1", "4"}) {
        std::mt19937 seeds(random());
        // Distinct keys for the rows already there (the history shape takes any).
        std::string rows;
        for (int key = 1; key <= 20; key += 3) {
          std::string line = std::to_string(shape.columns.size());
          for (const ShapeColumn& column : shape.columns) line += "~" + Value(column, key, seeds) + "~0";
          rows += line + "~\n";
        }
        const std::string records = Records(shape, seeds, 30);
        const std::string where = std::string(shape.table) + " " + policy + " CommitInterval=" + interval;
        Create(shape, "ref_" + std::string(shape.table), true, rows);
        Create(shape, shape.table, false, rows);
        const std::vector<std::string> common = {"InsertUpdateOption=" + std::string(policy),
                                                 "CommitInterval=" + std::string(interval), "MaxErrors=100",
                                                 "DebugLevel=1",
                                                 "RejectFileName=" + dir_.File("rejects.rej")};
        // Each load from record 1 starts without a reject file (none is ever emptied).
        std::remove(dir_.File("rejects.rej").c_str());
        const Outcome reference = Load(shape, "ref_" + std::string(shape.table), true, records, common);
        const std::string rejected = ReadFile(dir_.File("rejects.rej"));
        std::remove(dir_.File("rejects.rej").c_str());
        const Outcome keyed = Load(shape, shape.table, false, records,
                                   Join(common, {"KeyColumns=" + std::string(shape.keyColumns)}));
        EXPECT_EQ(keyed.exitStatus, reference.exitStatus) << where << keyed.err << "\nreference:\n" << reference.err;
        EXPECT_EQ(keyed.numbers, reference.numbers) << where << keyed.err;
        EXPECT_EQ(Counts(keyed.audit), Counts(reference.audit)) << where;
        EXPECT_EQ(keyed.rows, reference.rows) << where;
        // The grouped paths' proofs follow the named keys as they follow PK_ ones.
        EXPECT_EQ(keyed.path, reference.path) << where;
        // The reject file holds the same records, under the work file's own header.
        const std::string keyedRejects = ReadFile(dir_.File("rejects.rej"));
        const std::size_t body = keyedRejects.find('\n');
        EXPECT_EQ(keyedRejects.substr(body == std::string::npos ? 0 : body),
                  rejected.substr(rejected.find('\n') == std::string::npos ? 0 : rejected.find('\n')))
            << where;
      }
    }
  }
}

TEST_P(MoverKeyColumns, RefusedBeforeAnyRecord) {
  const Shape& history = Shapes()[2];
  const Shape& accounts = Shapes()[0];
  struct Case {
    const Shape* shape;
    const char* policy;
    const char* keyColumns;  // empty: not given
    const char* refusal;     // empty: loads
  };
  const std::vector<Case> cases = {
      {&history, "InsertThenUpdate", "", "QEXS0287"},
      {&history, "UpdateThenInsert", "", "QEXS0287"},
      {&history, "InsertThenDeleteInsert", "", "QEXS0287"},
      {&history, "InsertOnly", "", ""},
      {&history, "InsertOnly", "PrimaryKey", "QEXS0286"},
      {&history, "InsertThenUpdate", "PrimaryKey", "QEXS0286"},
      {&accounts, "InsertThenUpdate", "aid,nosuch", "QEXS0285"},
      {&accounts, "InsertThenUpdate", "aid,,bid", "QEXS0285"},
      {&accounts, "InsertOnly", " ", ""},  // blank: not given
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    Create(*c.shape, c.shape->table, false, "");
    const std::string where = std::string(c.shape->table) + " " + c.policy + " KeyColumns=" + c.keyColumns;
    std::vector<std::string> extra = {"InsertUpdateOption=" + std::string(c.policy), "DebugLevel=1"};
    if (*c.keyColumns != '\0') extra.push_back("KeyColumns=" + std::string(c.keyColumns));
    const Outcome outcome = Load(*c.shape, c.shape->table, false, Records(*c.shape, random, 5), extra);
    if (*c.refusal == '\0') {
      EXPECT_EQ(outcome.exitStatus, 0) << where << outcome.err;
      EXPECT_EQ(outcome.rows.size(), 5u) << where;
      continue;
    }
    EXPECT_EQ(outcome.exitStatus, 1) << where;
    EXPECT_TRUE(outcome.rows.empty()) << where;
    // Nothing was sent to the table: no ODBC error, no restart message.
    const std::vector<std::string> expected = {"QEXI0001", "QEXI0002", c.refusal, "QEXS0001", "QEXI0003"};
    EXPECT_EQ(outcome.numbers, expected) << where << outcome.err;
    EXPECT_EQ(outcome.err.find("WHERE"), std::string::npos) << where;
    if (std::string(c.refusal) == "QEXS0287") {
      EXPECT_NE(outcome.err.find("KeyColumns"), std::string::npos) << where;
    }
  }
}

QEX_ON_EVERY_DATABASE(MoverKeyColumns);

}  // namespace
}  // namespace qex::test
