#include "framework/text/line_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "tests/support/test_support.h"

namespace qex {
namespace {

TEST(LineFile, OpenForInputNeverCreatesAndOutputEmpties) {
  test::TempDir dir;
  LineFile file;
  file.fileName = dir.File("absent.txt");
  EXPECT_FALSE(file.Open());
  EXPECT_TRUE(file.moreToRead);
  struct stat info{};
  EXPECT_NE(stat(file.fileName.c_str(), &info), 0);

  test::WriteFile(dir.File("old.txt"), "old content\n");
  file.mode = LineFile::kOutput;
  file.fileName = dir.File("old.txt");  // the earlier failed open does not carry over
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(file.WriteText("a~b"));
  EXPECT_TRUE(file.WriteText("~c\n"));
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(file.Close());  // twice is harmless
  EXPECT_EQ(test::ReadFile(file.fileName), "a~b~c\n");
}

TEST(LineFile, FieldsSplitAtTheDelimiter) {
  test::TempDir dir;
  test::WriteFile(dir.File("in.txt"), "a~b~c\nx~~y");
  LineFile file;
  file.fileName = dir.File("in.txt");
  ASSERT_TRUE(file.Open());
  file.ReadLine();
  EXPECT_FALSE(file.endOfFile);
  file.SplitFields();
  EXPECT_EQ(file.CurrentField(), "a");
  EXPECT_TRUE(file.NextField());
  EXPECT_EQ(file.CurrentField(), "b");
  EXPECT_TRUE(file.NextField());
  EXPECT_EQ(file.CurrentField(), "c");
  EXPECT_FALSE(file.NextField());
  EXPECT_EQ(file.fieldCursor, file.lineEnd);

  file.ReadLine();  // the last line has no line end
  EXPECT_TRUE(file.endOfFile);
  EXPECT_EQ(file.lineBuffer, "x~~y");
  file.SplitFields();
  EXPECT_TRUE(file.NextField());
  EXPECT_EQ(file.CurrentField(), "");
  EXPECT_TRUE(file.NextField());
  EXPECT_EQ(file.CurrentField(), "y");
}

TEST(LineFile, LongLinesComeInPiecesAndNothingIsLost) {
  test::TempDir dir;
  const std::string longLine(99998 + 5, 'q');
  const std::string exact(99998, 'e');
  test::WriteFile(dir.File("in.txt"), longLine + "\n" + exact + "\nend\n");
  LineFile file;
  file.fileName = dir.File("in.txt");
  ASSERT_TRUE(file.Open());
  file.ReadLine();
  EXPECT_EQ(file.lineBuffer.size(), 99998u);
  EXPECT_TRUE(file.lineCut);
  file.ReadLine();
  EXPECT_EQ(file.lineBuffer, "qqqqq");
  EXPECT_FALSE(file.lineCut);
  file.ReadLine();
  EXPECT_EQ(file.lineBuffer, exact);
  EXPECT_FALSE(file.lineCut);  // exactly full, and the line end followed
  file.ReadLine();
  EXPECT_EQ(file.lineBuffer, "end");
  file.ReadLine();
  EXPECT_TRUE(file.endOfFile);
  EXPECT_FALSE(file.readError);
}

// Input is read in large chunks: a line end may fall on either side of a
// chunk's border, and a full-width line may end the file.
TEST(LineFile, LinesAreWholeWhereverTheirEndsFall) {
  test::TempDir dir;
  // After "x\n", the line end of these falls on the last byte of the first
  // chunk, the first of the second, the one after, and in a cut line.
  for (const std::size_t length : {65533u, 65534u, 65535u, 131069u}) {
    const std::string line(length, 'a');
    test::WriteFile(dir.File("in.txt"), "x\n" + line + "\nlast");
    LineFile file;
    file.fileName = dir.File("in.txt");
    ASSERT_TRUE(file.Open());
    std::string whole;
    file.ReadLine();
    EXPECT_EQ(file.lineBuffer, "x");
    do {
      file.ReadLine();
      whole += file.lineBuffer;
    } while (file.lineCut);
    EXPECT_EQ(whole.size(), line.size()) << length;
    file.ReadLine();
    EXPECT_EQ(file.lineBuffer, "last") << length;
    EXPECT_TRUE(file.endOfFile);
  }
  test::WriteFile(dir.File("full.txt"), std::string(99998, 'f'));
  LineFile file;
  file.fileName = dir.File("full.txt");
  ASSERT_TRUE(file.Open());
  file.ReadLine();
  EXPECT_EQ(file.lineBuffer.size(), 99998u);
  EXPECT_FALSE(file.lineCut);
  EXPECT_TRUE(file.endOfFile);
  EXPECT_FALSE(file.readError);
}

// An output goes to a new hidden file beside the old one, which takes the
// old one's name only when Close completes it; given up, or never closed,
// it leaves the old file as it was.
TEST(LineFile, AnOutputReplacesTheOldFileOnlyWhenClosed) {
  test::TempDir dir;
  const std::string path = dir.File("t.dat");
  test::WriteFile(path, "old\n");
  LineFile file;
  file.mode = LineFile::kOutput;
  file.fileName = path;
  ASSERT_TRUE(file.Open());
  EXPECT_FALSE(file.inPlace());
  EXPECT_TRUE(file.WriteText("new\n"));
  std::vector<std::string> names = test::DirectoryEntries(dir.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].rfind(".t.dat.", 0), 0u) << names[0];
  EXPECT_EQ(test::ReadFile(path), "old\n");
  file.Abandon();
  EXPECT_EQ(test::DirectoryEntries(dir.path()), std::vector<std::string>{"t.dat"});
  EXPECT_EQ(test::ReadFile(path), "old\n");

  {
    LineFile unclosed;
    unclosed.mode = LineFile::kOutput;
    unclosed.fileName = path;
    ASSERT_TRUE(unclosed.Open());
    unclosed.WriteText("half");
  }
  EXPECT_EQ(test::ReadFile(path), "old\n");
  EXPECT_EQ(test::DirectoryEntries(dir.path()), std::vector<std::string>{"t.dat"});

  ASSERT_TRUE(file.Open());
  file.WriteText("new\n");
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(test::ReadFile(path), "new\n");
  EXPECT_EQ(test::DirectoryEntries(dir.path()), std::vector<std::string>{"t.dat"});

  // A name that cannot be taken at the close (a directory came in its
  // place): the close fails and the new file goes.
  file.fileName = dir.File("gone");
  ASSERT_TRUE(file.Open());
  file.WriteText("x");
  ASSERT_EQ(mkdir(dir.File("gone").c_str(), 0755), 0);
  test::WriteFile(dir.File("gone/inside"), "");
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(file.writeError);
  EXPECT_EQ(test::DirectoryEntries(dir.path()), (std::vector<std::string>{"gone", "t.dat"}));
}

// Written in place: the file is emptied at the open, and what was flushed
// is under its name at once, before any close (a run cut short leaves it).
TEST(LineFile, AnOutputWrittenInPlaceHoldsWhatWasFlushed) {
  test::TempDir dir;
  const std::string path = dir.File("t.rej");
  test::WriteFile(path, "an earlier run's\n");
  LineFile file;
  file.mode = LineFile::kOutput;
  file.writeInPlace = true;
  file.fileName = path;
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(file.inPlace());
  EXPECT_EQ(test::ReadFile(path), "");
  EXPECT_TRUE(file.WriteText("header\n"));
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(test::ReadFile(path), "header\n");
  EXPECT_TRUE(file.WriteText("record\r\n"));
  EXPECT_TRUE(file.Flush());
  EXPECT_EQ(test::ReadFile(path), "header\nrecord\r\n");
  EXPECT_EQ(test::DirectoryEntries(dir.path()), std::vector<std::string>{"t.rej"});
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(test::ReadFile(path), "header\nrecord\r\n");

  file.fileName = "/dev/full";  // the flush finds out
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(file.WriteText("x\n"));
  EXPECT_FALSE(file.Flush());
  EXPECT_EQ(file.errorNumber(), ENOSPC);
}

// Output is gathered and written in large pieces: texts of every size,
// those longer than the gathering buffer among them, and lines assembled in
// the room the file lends, come out whole and in order; room lent and never
// committed writes nothing.
TEST(LineFile, AnOutputHoldsEveryTextInOrderWhateverItsSize) {
  test::TempDir dir;
  LineFile file;
  file.mode = LineFile::kOutput;
  file.fileName = dir.File("t.dat");
  ASSERT_TRUE(file.Open());
  std::string expected;
  const std::size_t sizes[] = {1, 7, 4096, 1000, (1 << 20) - 3, 5, 3 << 20, 17, (1 << 20) + 1, 2};
  char letter = 'a';
  for (const std::size_t size : sizes) {
    const std::string text(size, letter++);
    ASSERT_TRUE(file.WriteText(text));
    expected += text;
    char* room = file.ReserveOutput(LineFile::kOutputRoom);
    ASSERT_NE(room, nullptr);
    std::memcpy(room, "lent\n", 5);
    file.CommitOutput(size % 2 == 0 ? 5 : 0);
    if (size % 2 == 0) expected += "lent\n";
  }
  EXPECT_EQ(file.ReserveOutput(LineFile::kOutputRoom + 1), nullptr);
  ASSERT_TRUE(file.Close());
  EXPECT_TRUE(test::ReadFile(dir.File("t.dat")) == expected);
}

// A new file whose writing fails part way (here at a limit of the file's
// size, as a full disk would) is no file: the close fails with the
// failure's errno, and the old file stays, alone, as it was.
TEST(LineFile, ANewFileWhoseWritingFailsLeavesTheOldOne) {
  test::TempDir dir;
  const std::string path = dir.File("t.dat");
  test::WriteFile(path, "old\n");
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit limit = saved;
  limit.rlim_cur = 3 << 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  LineFile file;
  file.mode = LineFile::kOutput;
  file.fileName = path;
  ASSERT_TRUE(file.Open());
  const std::string line(1000, 'x');
  for (int i = 0; i < 8000 && file.WriteText(line); ++i) {
  }
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(file.writeError);
  EXPECT_EQ(file.errorNumber(), EFBIG);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_EQ(test::ReadFile(path), "old\n");
  EXPECT_EQ(test::DirectoryEntries(dir.path()), std::vector<std::string>{"t.dat"});
}

TEST(LineFile, WriteFailuresAreReported) {
  LineFile file;
  file.mode = LineFile::kOutput;
  file.fileName = "/dev/full";
  ASSERT_TRUE(file.Open());
  EXPECT_TRUE(file.inPlace());
  file.WriteText(std::string(10, 'x'));
  EXPECT_FALSE(file.Close());
  EXPECT_TRUE(file.writeError);

  test::TempDir dir;
  file.fileName = dir.path();  // a directory is not a file
  EXPECT_FALSE(file.Open());
  EXPECT_FALSE(file.WriteText("x"));
  file.mode = LineFile::kInput;
  EXPECT_FALSE(file.Open());
}

}  // namespace
}  // namespace qex
