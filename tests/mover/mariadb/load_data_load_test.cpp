// LOAD DATA's lines as the grouped load writes them, and the hand-over of
// their bytes between the reader of the work file and the client library.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "mover/mariadb/load_data_feed.h"
#include "mover/mariadb/load_data_load.h"

namespace qex {
namespace {

TEST(LoadDataValue, EscapesWhatLoadDataReadsAsSeparatorsOrEscapesAndWritesNullAsItsMark) {
  const struct {
    std::string value;
    bool isNull;
    std::string written;
  } cases[] = {
      {"plain", false, "plain"},
      {"", false, ""},
      {"", true, "\\N"},
      {"\\N", false, "\\\\N"},
      {"NULL", false, "NULL"},
      {"a\tb\nc\\d", false, "a\\tb\\nc\\\\d"},
      {std::string("x\0y", 3), false, "x\\0y"},
      {"\r\b\x1a'\"", false, "\r\b\x1a'\""},  // LOAD DATA reads these as they are
      {"\xc3\xa9\xe6\xbc\xa2", false, "\xc3\xa9\xe6\xbc\xa2"},
  };
  for (const auto& c : cases) {
    std::string line = "1\t";
    AppendLoadDataValue(line, c.value, c.isNull);
    EXPECT_EQ(line, "1\t" + c.written) << c.value;
  }
}

// The reader gets every byte handed over, in order, in reads of any size,
// then the end; the writer never holds more than the piece it fills.
TEST(LoadDataFeed, HandsEveryByteOverInOrderThenTheEnd) {
  LoadDataFeed feed;
  feed.Reset();
  std::string expected;
  std::string read;
  std::thread reader([&] {
    char buffer[7];
    for (;;) {
      const std::size_t count = feed.Read(buffer, sizeof buffer);
      if (count == 0) break;
      read.append(buffer, count);
    }
    feed.Finish();
  });
  for (int i = 0; i < 500; ++i) {
    std::string piece(static_cast<std::size_t>(i % 37 + 1), static_cast<char>('a' + i % 26));
    expected += piece;
    ASSERT_TRUE(feed.Hand(piece));
    EXPECT_TRUE(piece.empty());
  }
  feed.End();
  reader.join();
  EXPECT_EQ(read, expected);
}

// A statement that ended before its input (refused, or its connection
// lost) takes no more: the writer is told instead of waiting.
TEST(LoadDataFeed, AStatementThatEndedTakesNoMore) {
  LoadDataFeed feed;
  feed.Reset();
  std::string piece = "first";
  ASSERT_TRUE(feed.Hand(piece));
  feed.Finish();
  piece = "second";
  EXPECT_FALSE(feed.Hand(piece));
  feed.End();  // returns at once
  feed.Reset();
  piece = "again";
  EXPECT_TRUE(feed.Hand(piece));
}

}  // namespace
}  // namespace qex
