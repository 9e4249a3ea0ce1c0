// The work file an unload writes takes the place of the earlier one only
// once it is complete: a failed unload leaves the earlier file byte for
// byte, a reader of the earlier file keeps reading it, a link stays a link,
// and the file keeps its mode and owner. Devices and FIFOs are written in
// place. New files take mode 644 restricted by the umask.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>

#include "tests/mover/mover_test_support.h"

namespace qex::test {
namespace {

class MoverWorkFileReplace : public ::testing::Test {
 protected:
  MoverWorkFileReplace() : db_(TestDatabase::kSqlite) {
    db_.Execute({"CREATE TABLE src (pk_id integer, name varchar(30))",
                 "INSERT INTO src VALUES (1, 'new one')", "INSERT INTO src VALUES (2, 'new two')"});
  }

  std::vector<std::string> Unload(const std::string& workFile) const {
    return Join(TableArguments(db_, "In", "src"), {"WorkFileName=" + workFile, "DataMovementOption=Unload"});
  }

  static mode_t Mode(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }

  TestDatabase db_;
  TempDir dir_;
  const std::string work_ = dir_.File("t.dat");
  const std::string fresh_ = "2~pk_id~1~4~10~0~1~name~0~12~30~0~1~\n2~1~0~new one~0~\n2~2~0~new two~0~\n";
  const std::string yesterday_ = "2~pk_id~1~4~10~0~1~name~0~12~30~0~1~\n2~9~0~yesterday~0~\n";
};

// A reader that has the earlier file open keeps reading it whole; the new
// file keeps the earlier one's mode (whatever the umask) and owner.
TEST_F(MoverWorkFileReplace, TheNewFileTakesThePlaceOfTheOldWhole) {
  WriteFile(work_, yesterday_);
  ASSERT_EQ(chmod(work_.c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(work_.c_str(), 65534, 65534), 0);
  }
  std::ifstream reader(work_, std::ios::binary);
  ASSERT_TRUE(reader.is_open());

  const ProgramResult r = RunProgramAfter("umask 077", "QEXU001", Unload(work_));
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(ReadFile(work_), fresh_);
  std::ostringstream seen;
  seen << reader.rdbuf();
  EXPECT_EQ(seen.str(), yesterday_);
  EXPECT_EQ(Mode(work_), 0640u);
  struct stat info{};
  ASSERT_EQ(stat(work_.c_str(), &info), 0);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::vector<std::string>{"t.dat"});
}

// A link is followed to the file it names, which is replaced; the link
// stays. A link to a name not yet taken creates that file.
TEST_F(MoverWorkFileReplace, ALinkStaysALinkAndItsFileIsReplaced) {
  ASSERT_EQ(mkdir(dir_.File("real").c_str(), 0755), 0);
  WriteFile(dir_.File("real/t.dat"), yesterday_);
  ASSERT_EQ(symlink("real/t.dat", work_.c_str()), 0);
  ASSERT_EQ(symlink(dir_.File("real/new.dat").c_str(), dir_.File("new.dat").c_str()), 0);

  for (const std::string& link : {work_, dir_.File("new.dat")}) {
    const ProgramResult r = RunMover(Unload(link));
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    struct stat info{};
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << link;
  }
  EXPECT_EQ(ReadFile(dir_.File("real/t.dat")), fresh_);
  EXPECT_EQ(ReadFile(dir_.File("real/new.dat")), fresh_);
  EXPECT_EQ(DirectoryEntries(dir_.File("real")), (std::vector<std::string>{"new.dat", "t.dat"}));
}

// A work file the run's user may not write is not replaced either, though
// the directory would take a new file: as when it was emptied in place.
// Root writes whatever the permissions say: the run is the user nobody's.
TEST_F(MoverWorkFileReplace, AWorkFileTheUserMayNotWriteIsNotReplaced) {
  const bool root = geteuid() == 0;
  if (root && (access("/usr/sbin/runuser", X_OK) != 0 ||
               RunProgram("/usr/sbin/runuser", {"-u", "nobody", "--", "/bin/true"}).exitStatus != 0)) {
    GTEST_SKIP() << "runs as root and cannot run a program as the user nobody";
  }
  WriteFile(work_, yesterday_);
  ASSERT_EQ(chmod(work_.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0777), 0);
  std::vector<std::string> arguments = Unload(work_);
  if (root) arguments.insert(arguments.begin(), {"-u", "nobody", "--", ProgramPath("QEXU001")});
  const ProgramResult r = RunProgram(root ? "/usr/sbin/runuser" : "QEXU001", arguments);
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(MessageNumbers(r.err), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0007", "QEXS0001", "QEXI0003"}))
      << r.err;
  EXPECT_EQ(ReadFile(work_), yesterday_);
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::vector<std::string>{"t.dat"});
}

// A disk that fills while the file is written (a file size limit here):
// the failure is reported and the earlier file stays byte for byte, with no
// part of the new one left beside it.
TEST_F(MoverWorkFileReplace, AWorkFileThatCannotBeWrittenWholeLeavesTheEarlierOne) {
  db_.Execute({"WITH RECURSIVE s(i) AS (SELECT 3 UNION ALL SELECT i + 1 FROM s WHERE i < 3000) "
               "INSERT INTO src SELECT i, 'row ' || i FROM s"});
  WriteFile(work_, yesterday_);
  const ProgramResult r = RunProgramAfter("trap '' XFSZ; ulimit -f 16", "QEXU001", Unload(work_));
  EXPECT_EQ(r.exitStatus, 1);
  // Reported by the write that failed, or by the close that flushed the rest.
  std::vector<std::string> numbers = MessageNumbers(r.err);
  ASSERT_EQ(numbers.size(), 5u) << r.err;
  EXPECT_TRUE(numbers[2] == "QEXS0009" || numbers[2] == "QEXS0223") << r.err;
  numbers[2] = "QEXS0009";
  EXPECT_EQ(numbers, (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXS0009", "QEXS0001", "QEXI0003"}));
  EXPECT_NE(r.err.find("as follows:" + work_ + "***"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(work_), yesterday_);
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::vector<std::string>{"t.dat"});
}

// A named pipe and standard output are written in place, as a reader waits
// on them; the pipe stays a pipe.
TEST_F(MoverWorkFileReplace, SpecialFilesAreWrittenInPlace) {
  const std::string fifo = dir_.File("pipe");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  auto reader = std::async(std::launch::async, [&] { return ReadFile(fifo); });
  const ProgramResult r = RunMover(Unload(fifo));
  // Releases the reader should the program not have opened the pipe.
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) close(writer);
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_EQ(reader.get(), fresh_);
  struct stat info{};
  ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
  EXPECT_EQ(DirectoryEntries(dir_.path()), std::vector<std::string>{"pipe"});

  const ProgramResult out = RunMover(Unload("/dev/stdout"));
  EXPECT_EQ(out.exitStatus, 0) << out.err;
  EXPECT_EQ(out.out, fresh_);
}

// The work file and the message file a run creates: mode 644 restricted by
// the umask, as every Unix tool creates its files.
TEST_F(MoverWorkFileReplace, NewFilesTakeTheModeTheUmaskAllows) {
  const std::string messages = dir_.File("messages.log");
  for (const auto& [umask, mode] : {std::pair<const char*, mode_t>{"077", 0600}, {"022", 0644}, {"027", 0640}}) {
    unlink(work_.c_str());
    unlink(messages.c_str());
    std::vector<std::string> arguments = Unload(work_);
    arguments.insert(arguments.end(), {"ErrorMessageOutput=ErrorFile", "ErrorMessageFileName=" + messages});
    const ProgramResult r = RunProgramAfter(std::string("umask ") + umask, "QEXU001", arguments);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(ReadFile(work_), fresh_);
    EXPECT_EQ(Mode(work_), mode) << umask;
    EXPECT_EQ(Mode(messages), mode) << umask;
    EXPECT_EQ(MessageNumbers(ReadFile(messages)), (std::vector<std::string>{"QEXI0001", "QEXI0002", "QEXI0003"}));
  }
}

}  // namespace
}  // namespace qex::test
