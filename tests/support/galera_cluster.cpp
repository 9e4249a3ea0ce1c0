/*
 * Gives tests a Galera cluster and a database on it. The shared cluster is found through an
 * environment variable, while a private one is started, stopped and has its nodes killed by
 * running the cluster script on a directory of its own. GaleraDatabase works with either, as it
 * takes just the list of connection strings. It drops its database when destroyed, so it has to go
 * before the private cluster it lives on.
 */
#include "tests/support/galera_cluster.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace qex::test {
namespace {

const std::string kScript = std::string(QEX_SCRIPTS_DIR) + "/galera_cluster.sh";

// The connection string with its database replaced by 'database'.
std::string WithDatabase(const std::string& connection, const std::string& database) {
  // For the database "t", "Database=x;Port=1;" becomes "Database=t;Port=1;": what surrounds the
  // old name is kept.
  const std::string key = "Database=";
  const std::size_t at = connection.find(key);
  if (at == std::string::npos) return connection + "Database=" + database + ";";
  const std::size_t end = connection.find(';', at);
  return connection.substr(0, at + key.size()) + database + (end == std::string::npos ? "" : connection.substr(end));
}

}  // namespace

std::vector<std::string> SharedGaleraNodes(std::string& why) {
  const char* text = std::getenv("QEX_TEST_GALERA_CONN");
  std::vector<std::string> nodes;
  if (text != nullptr) {
    for (const std::string& line : SplitLines(text)) {
      if (!line.empty()) nodes.push_back(line);
    }
  }
  // Any count other than three is treated like an unset variable, and 'why' is written just in
  // that case.
  if (nodes.size() == 3) return nodes;
  why = "no Galera cluster (QEX_TEST_GALERA_CONN: the three nodes' connection strings that "
        "scripts/galera_cluster.sh start DIR prints; scripts/run_tests.sh starts one where galera-4 is installed)";
  return {};
}

PrivateGalera::PrivateGalera() {
  dir_ = NewServerDirectory("qex-galera");
  if (dir_.empty()) {
    failure_ = "mkdtemp failed";
    return;
  }
  // dir_ is already set here, so the destructor runs "stop" even after a start that failed
  // halfway.
  const ProgramResult result = RunProgram(kScript, {"start", dir_}, "", {}, 300);
  const std::vector<std::string> lines = result.OutLines();
  if (result.exitStatus != 0 || lines.size() != 3) {
    // Keeps the last 2000 characters of the error output; the test on the size keeps the unsigned
    // subtraction from wrapping on shorter output.
    failure_ = kScript + " start failed: " + result.err.substr(result.err.size() > 2000 ? result.err.size() - 2000 : 0);
    return;
  }
  nodes_ = lines;
}

PrivateGalera::~PrivateGalera() {
  if (!dir_.empty()) RunProgram(kScript, {"stop", dir_});
}

bool PrivateGalera::KillNode(int node) const {
  return RunProgram(kScript, {"kill-node", dir_, std::to_string(node)}).exitStatus == 0;
}

// The strings in nodes() are not read again after a restart.
bool PrivateGalera::RestartNode(int node) const {
  return RunProgram(kScript, {"restart-node", dir_, std::to_string(node)}, "", {}, 300).exitStatus == 0;
}

GaleraDatabase::GaleraDatabase(const std::vector<std::string>& nodes) {
  static std::atomic<int> made{0};
  // The process id separates test processes running at once on one machine, the counter the
  // objects within a process: qex_galera_4711_0, then qex_galera_4711_1.
  name_ = "qex_galera_" + std::to_string(getpid()) + "_" + std::to_string(made++);
  // Uses the caller's string, since the new database cannot be named in a connection before it
  // exists. An empty list throws std::out_of_range here.
  Execute(nodes.at(0), {"CREATE DATABASE " + name_ + " CHARACTER SET utf8mb4"});
  for (const std::string& node : nodes) {
    nodes_.push_back(WithDatabase(node, name_) + "InitStmt=SET SESSION wsrep_sync_wait = 1;");
  }
  Execute(nodes_.at(0),
          {"CREATE TABLE dw_message_table (id bigint AUTO_INCREMENT PRIMARY KEY, program_name varchar(255), "
           "function_name varchar(255), message_number varchar(20), message_severity varchar(2), "
           "message_text varchar(4000)) ENGINE=InnoDB",
           "CREATE TABLE dw_audit_table (id bigint AUTO_INCREMENT PRIMARY KEY, program_name varchar(255), "
           "field_name varchar(255), total_rows numeric(19), integer_total numeric(19), dollar_total numeric(29,2)) "
           "ENGINE=InnoDB"});
}

GaleraDatabase::~GaleraDatabase() {
  // Goes through node 1, which therefore has to be running again if a test killed it.
  if (!nodes_.empty()) Execute(nodes_.at(0), {"DROP DATABASE " + name_});
}

std::vector<std::string> GaleraDatabase::NamingArguments(const std::string& side) const {
  // "In" gives InSchemaName and SourceDatabase; any other side gives its own SchemaName prefix and
  // TargetDatabase.
  return {side + "SchemaName=" + name_, (side == "In" ? "SourceDatabase" : "TargetDatabase") + std::string("=ORACLE8")};
}

}  // namespace qex::test
