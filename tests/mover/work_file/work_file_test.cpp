/*
 * Checks a line-based text format for rows from both ends: what the writer puts in a file or
 * refuses, and what the reader accepts back. A header line describes the columns, and the lines
 * after it hold a count followed by pairs of value and null flag. Most reading tests build a
 * Reader over literal content, call ReadHeader and then ReadRecord, since a record is judged
 * against the columns the header gave. Single lines also go straight through BuildRecordLine and
 * ParseRecordLine without a file. The last test leaves the format and follows values from one
 * column set to another by column name.
 */
#include "mover/work_file/work_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "tests/support/test_support.h"

namespace qex {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The key flag is not passed in but derived from the name: PK_ID gets 1 and NAME gets 0, which is
// what the third field of the example header and its counterpart for NAME show. Value and null
// flag keep their defaults until a test sets them.
ColumnDescriptor Column(const char* name, int type, long long size, int nullable) {
  ColumnDescriptor column;
  column.columnName = name;
  column.keyFlag = IsKeyColumnName(name) ? 1 : 0;
  column.sqlType = type;
  column.columnSize = size;
  column.nullable = nullable;
  return column;
}

ColumnSet ExampleColumns() { return {Column("PK_ID", 4, 10, 0), Column("NAME", 12, 30, 1)}; }

// A null pointer stands for NULL and gives an empty text with flag 1, while "" gives the same
// empty text with flag 0. The flag is the sole difference between the two, so both fields are set
// on each call and nothing of the previous row remains. The set must have at least two columns.
void SetRow(ColumnSet& columns, const char* id, const char* name) {
  columns[0].value = id;
  columns[0].nullFlag = 0;
  columns[1].value = name == nullptr ? "" : name;
  columns[1].nullFlag = name == nullptr ? 1 : 0;
}

// A work file opened for reading with the given content.
struct Reader {
  // The content is on disk and the file open before a test makes its first read. A failed open is
  // reported with EXPECT because the ASSERT macros return from the function, which a constructor
  // does not allow.
  explicit Reader(const std::string& content) {
    WriteFile(path, content);
    file.fileName = path;
    file.mode = LineFile::kInput;
    EXPECT_TRUE(file.Open());
  }
  // The order of the members matters: path is computed from dir, so dir must be constructed first,
  // and file is destroyed before the directory that holds it.
  TempDir dir;
  std::string path = dir.File("work.dat");
  WorkFile file;
};

TEST(WorkFile, WritesTheExampleLinesByteForByte) {
  TempDir dir;
  WorkFile file;
  file.fileName = dir.File("t.dat");
  file.mode = LineFile::kOutput;
  ASSERT_TRUE(file.Open());
  ColumnSet columns = ExampleColumns();
  ASSERT_TRUE(WriteHeader(file, columns));
  EXPECT_EQ(file.columnCount, 2);
  RowRefusal refusal;
  SetRow(columns, "1", "Abc");
  ASSERT_TRUE(WriteRecord(file, columns, refusal));
  SetRow(columns, "2", nullptr);
  ASSERT_TRUE(WriteRecord(file, columns, refusal));
  SetRow(columns, "3", "");
  ASSERT_TRUE(WriteRecord(file, columns, refusal));
  ASSERT_TRUE(file.Close());
  // The header gives the column count and then six fields for each column: name, key flag, type,
  // size, a field that is 0 here, and nullability. A row gives the count and then value and flag,
  // so NULL is written as "~~1~" and the empty text as "~~0~". The delimiter also closes the last
  // field of a line.
  EXPECT_EQ(ReadFile(file.fileName),
            "2~PK_ID~1~4~10~0~0~NAME~0~12~30~0~1~\n"
            "2~1~0~Abc~0~\n"
            "2~2~0~~1~\n"
            "2~3~0~~0~\n");
}

TEST(WorkFile, ReadsTheExampleBackWithNullAndEmptyApartAndNegativeTypes) {
  // The third column has the negative type -9 and nullability 2, so the reader must take a sign
  // and must not treat nullability as a yes-or-no flag. The second row holds a NULL in NAME beside
  // an empty text in U.
  Reader r("3~PK_ID~1~4~10~0~0~NAME~0~12~30~0~1~U~0~-9~5~0~2~\n3~1~0~Abc~0~x~0~\n3~2~0~~1~~0~\n");
  ASSERT_TRUE(ReadHeader(r.file));
  ASSERT_EQ(r.file.columns.size(), 3u);
  EXPECT_EQ(r.file.columnCount, 3);
  const ColumnDescriptor& id = r.file.columns[0];
  EXPECT_EQ(id.columnName, "PK_ID");
  EXPECT_EQ(id.keyFlag, 1);
  EXPECT_EQ(id.sqlType, 4);
  EXPECT_EQ(id.columnSize, 10);
  EXPECT_EQ(id.nullable, 0);
  EXPECT_EQ(r.file.columns[2].sqlType, -9);
  EXPECT_EQ(r.file.columns[2].nullable, 2);

  ASSERT_TRUE(ReadRecord(r.file));
  EXPECT_FALSE(r.file.endOfFile);
  EXPECT_EQ(r.file.columns[1].value, "Abc");
  EXPECT_EQ(r.file.columns[1].nullFlag, 0);
  ASSERT_TRUE(ReadRecord(r.file));
  EXPECT_EQ(r.file.columns[0].value, "2");
  EXPECT_EQ(r.file.columns[1].value, "");
  EXPECT_EQ(r.file.columns[1].nullFlag, 1);
  EXPECT_EQ(r.file.columns[2].value, "");
  EXPECT_EQ(r.file.columns[2].nullFlag, 0);
  // The end of the file is a successful read that sets endOfFile. A loop over records must
  // therefore test the return value for failure first and endOfFile next, before it uses the
  // columns.
  ASSERT_TRUE(ReadRecord(r.file));
  EXPECT_TRUE(r.file.endOfFile);
  EXPECT_FALSE(r.file.moreToRead);
}

TEST(WorkFile, EndsOfFileAreSuccessAndALastLineWithoutLineFeedIsNotDelivered) {
  {
    // Without even a header line, ReadHeader still succeeds; endOfFile and the empty column set
    // are what tell a caller that there is nothing to load.
    Reader empty("");
    ASSERT_TRUE(ReadHeader(empty.file));
    EXPECT_TRUE(empty.file.endOfFile);
    EXPECT_TRUE(empty.file.columns.empty());
  }
  {
    Reader headerOnly("1~PK_ID~1~4~10~0~0~\n");
    ASSERT_TRUE(ReadHeader(headerOnly.file));
    EXPECT_FALSE(headerOnly.file.endOfFile);
    ASSERT_TRUE(ReadRecord(headerOnly.file));
    EXPECT_TRUE(headerOnly.file.endOfFile);
  }
  Reader unfinished("1~PK_ID~1~4~10~0~0~\n1~7~0~\n1~8~0~");
  ASSERT_TRUE(ReadHeader(unfinished.file));
  ASSERT_TRUE(ReadRecord(unfinished.file));
  EXPECT_EQ(unfinished.file.columns[0].value, "7");
  // The last line has all its fields but no line feed, so it may have been cut short while being
  // written. The read ends the file instead of delivering 8, and the column still holds the 7 of
  // the record before: values are stale once endOfFile is set.
  ASSERT_TRUE(ReadRecord(unfinished.file));
  EXPECT_TRUE(unfinished.file.endOfFile);
  EXPECT_EQ(unfinished.file.columns[0].value, "7");
}

TEST(WorkFile, LinesEndedByCarriageReturnsReadAsWithLineFeedsOnly) {
  Reader r("2~PK_ID~1~4~10~0~0~NAME~0~12~30~0~1~\r\n2~1~0~Abc~0~\r\n2~2~0~~1~\n");
  ASSERT_TRUE(ReadHeader(r.file));
  EXPECT_EQ(r.file.columns[1].columnName, "NAME");
  EXPECT_EQ(r.file.columns[1].nullable, 1);
  ASSERT_TRUE(ReadRecord(r.file));
  EXPECT_EQ(r.file.columns[1].value, "Abc");  // the carriage return lies after the last delimiter
  ASSERT_TRUE(ReadRecord(r.file));
  EXPECT_EQ(r.file.columns[1].nullFlag, 1);
}

// Only the line the writer writes is a record: anything else is refused,
// saying what is wrong, and never delivered as a row.
TEST(WorkFile, DamagedDataLinesAreRefusedSayingWhatIsWrong) {
  struct Case {
    std::string line;
    std::string fault;  // empty: a record
  };
  // Lines judged against three columns. A field counts only when its delimiter follows, so
  // "3~1~0~a~0~~1" ends after 2 values although the last flag's digit is there. One carriage
  // return after the last delimiter is accepted, two are not. Lines with a NUL are built with an
  // explicit length, because a string made from the bare literal would stop at the NUL.
  const std::vector<Case> cases = {
      {"3~1~0~a~0~~1~", ""},
      {"3~1~0~a~0~~1~\r", ""},
      {"03~1~0~a~0~~1~", ""},  // the count reads as the C library reads it
      {"", "the line is empty"},
      {"\r", "the line is empty"},
      {"-5~", "it announces -5 values, the header describes 3 columns"},
      {"2~1~0~a~0~", "it announces 2 values, the header describes 3 columns"},
      {"0~", "it announces 0 values, the header describes 3 columns"},
      {"4~1~0~a~0~~1~~1~", "it announces 4 values, the header describes 3 columns"},
      {"99999999999999~", "it announces 99999999999999 values, the header describes 3 columns"},
      {"x~1~0~a~0~~1~", "its first field is no count of values"},
      {" 3~1~0~a~0~~1~", "its first field is no count of values"},
      {"3", "its first field is no count of values"},
      {"3~1~0~a~0~", "it ends after 2 of the 3 values and null flags it announces"},
      {"3~1~0~a~0~~", "it ends after 2 of the 3 values and null flags it announces"},
      {"3~1~0~a~0~~1", "it ends after 2 of the 3 values and null flags it announces"},
      {"3~", "it ends after 0 of the 3 values and null flags it announces"},
      {"3~1~0~a~2~~1~", "the null flag of value 2 is neither 0 nor 1"},
      {"3~1~0~a~~~1~", "the null flag of value 2 is neither 0 nor 1"},
      {"3~1~0~a~01~~1~", "the null flag of value 2 is neither 0 nor 1"},
      {std::string("3~1~0~a\0b~0~~1~", 16), "value 2 holds a NUL byte"},
      {std::string("3~1~0~a~0\0~~1~", 15), "the null flag of value 2 holds a NUL byte"},
      {std::string("3\0~1~0~a~0~~1~", 15), "its count holds a NUL byte"},
      {"3~1~0~a~0~~1~x~", "it holds more than the 3 values and null flags it announces"},
      {"3~1~0~a~0~~1~x", "it holds more than the 3 values and null flags it announces"},
      {"3~1~0~a~0~~1~\r\r", "it holds more than the 3 values and null flags it announces"},
  };
  for (const Case& c : cases) {
    // A new set for each case, so that the values checked below cannot come from an earlier line.
    ColumnSet columns(3);
    EXPECT_EQ(ParseRecordLine(c.line, columns), c.fault) << c.line;
    if (c.fault.empty()) {
      EXPECT_EQ(columns[1].value, "a");
      EXPECT_EQ(columns[2].nullFlag, 1);
    }
  }
  // The reader names the record: 1 is the first line after the header.
  Reader r("1~PK_ID~1~4~10~0~0~\n1~1~0~\n1~2~0~\n\n1~4~0~\n");
  ASSERT_TRUE(ReadHeader(r.file));
  ASSERT_TRUE(ReadRecord(r.file));
  ASSERT_TRUE(ReadRecord(r.file));
  // Records that were read leave the fault text empty, so its content belongs to the read that
  // returned false.
  EXPECT_TRUE(r.file.lineFault.empty());
  EXPECT_FALSE(ReadRecord(r.file));
  EXPECT_EQ(r.file.lineFault, "record 3: the line is empty");
}

TEST(WorkFile, AValueLongerThanItsSizeIsReadWhole) {
  const std::string longValue(5000, 'x');
  const std::string utf8 = "\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC";  // éé日本 twice
  // The sizes in the header are 17 and 4, the values 5,000 bytes and six characters in 16 bytes.
  // The described size neither cuts a value nor makes the record a fault; the limit on reading is
  // the length of the whole line.
  Reader r("2~D~0~8~17~0~1~NAME~0~12~4~0~1~\n2~" + longValue + "~0~" + utf8 + "~0~\n");
  ASSERT_TRUE(ReadHeader(r.file));
  ASSERT_TRUE(ReadRecord(r.file));
  EXPECT_EQ(r.file.columns[0].value, longValue);
  EXPECT_EQ(r.file.columns[1].value, utf8);
}

TEST(WorkFile, LinesOutsideTheFormatAreRefused) {
  const std::string header = "1~PK_ID~1~4~10~0~0~\n";
  {
    Reader moreValuesThanColumns(header + "2~1~0~2~0~\n");
    ASSERT_TRUE(ReadHeader(moreValuesThanColumns.file));
    EXPECT_FALSE(ReadRecord(moreValuesThanColumns.file));
  }
  {
    Reader tooLong(header + "1~" + std::string(kLineBufferWidth, '9') + "~0~\n");
    ASSERT_TRUE(ReadHeader(tooLong.file));
    EXPECT_FALSE(ReadRecord(tooLong.file));
    EXPECT_EQ(tooLong.file.lineFault, "record 1: the line is longer than 99998 characters");
  }
  {
    // Around the value stand "1~" and "~0~", five characters, so the line has exactly
    // kLineBufferWidth characters and is still read. The line in the block above has five more and
    // is refused.
    Reader longestLine(header + "1~" + std::string(kLineBufferWidth - 5, '9') + "~0~\n");
    ASSERT_TRUE(ReadHeader(longestLine.file));
    ASSERT_TRUE(ReadRecord(longestLine.file));
    EXPECT_EQ(longestLine.file.columns[0].value.size(), kLineBufferWidth - 5);
  }
  // In turn: a negative count, a count of 3 with one column described, a line longer than the
  // reader takes, and a name of 256 characters in a line of ordinary length. The last shows that
  // names have a limit of their own.
  for (const std::string& badHeader : {std::string("-1~\n"), std::string("3~PK_ID~1~4~10~0~0~\n"),
                                       "1~" + std::string(kLineBufferWidth, 'N') + "~1~4~10~0~0~\n",
                                       "1~" + std::string(256, 'N') + "~1~4~10~0~0~\n"}) {
    Reader r(badHeader);
    EXPECT_FALSE(ReadHeader(r.file)) << badHeader.substr(0, 40);
  }
}

TEST(WorkFile, RowsTheFormatCannotCarryAreRefusedNamingTheColumn) {
  struct Case {
    std::string value;
    RowRefusal::Reason reason;
  };
  const Case cases[] = {
      {"a~b", RowRefusal::kUncarriableCharacter},
      {"line\nbreak", RowRefusal::kUncarriableCharacter},
      {"carriage\rreturn", RowRefusal::kUncarriableCharacter},
      {std::string(kWorkFileLineLimit, 'x'), RowRefusal::kLineTooLong},
      {"plain text with blanks, ' and \" and \xC3\xA9", RowRefusal::kNone},
  };
  ColumnSet columns = ExampleColumns();
  std::string line;
  for (const Case& c : cases) {
    SetRow(columns, "1", c.value.c_str());
    const RowRefusal refusal = BuildRecordLine(columns, line);
    EXPECT_EQ(refusal.reason, c.reason) << c.value.substr(0, 20);
    if (c.reason != RowRefusal::kNone) {
      // Column numbers in a refusal start at 0, so 1 is NAME, the column that carries the tested
      // value.
      EXPECT_EQ(refusal.column, 1u);
    }
  }
  // The longest line the reader takes back is written; one more character is not.
  const std::size_t room = kWorkFileLineLimit - std::string("2~1~0~~0~").size();
  // "2~1~0~~0~" is the line with an empty second value, 9 characters, so a value of
  // kWorkFileLineLimit - 9 fills the line exactly to the limit. The line feed is not part of the
  // count.
  SetRow(columns, "1", std::string(room, 'x').c_str());
  EXPECT_EQ(BuildRecordLine(columns, line).reason, RowRefusal::kNone);
  EXPECT_EQ(line.size(), kWorkFileLineLimit);
  SetRow(columns, "1", std::string(room + 1, 'x').c_str());
  EXPECT_EQ(BuildRecordLine(columns, line).reason, RowRefusal::kLineTooLong);

  // Names are held to the same rule as values: a delimiter inside one would shift the fields after
  // it, so no header is built.
  columns[1].columnName = "NA~ME";
  EXPECT_FALSE(BuildHeaderLine(columns, line));
}

// The line of a row as the format defines it, assembled the plain way, or
// the refusal: for each value in turn, a character the format cannot carry,
// then a line longer than the reader takes back.
RowRefusal PlainRecordLine(const std::vector<std::string>& texts, const std::vector<bool>& nulls, std::string& line) {
  line = std::to_string(texts.size()) + "~";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // A NULL is written as an empty text whatever the caller left in its place, so that text can
    // neither cause a refusal nor add to the length.
    const std::string text = nulls[i] ? std::string() : texts[i];
    // The length 4 keeps the NUL in the set of refused characters; without it the string would end
    // before the NUL.
    if (text.find_first_of(std::string("~\r\n\0", 4)) != std::string::npos) {
      return {RowRefusal::kUncarriableCharacter, i};
    }
    // The 3 is for the value's delimiter, its flag and the flag's delimiter. Because the test runs
    // value by value, the refusal names the value that first takes the line past the limit, and a
    // length refusal at value 0 comes before a bad character in value 1.
    if (line.size() + text.size() + 3 > kWorkFileLineLimit) return {RowRefusal::kLineTooLong, i};
    line += text + (nulls[i] ? "~1~" : "~0~");
  }
  return {};
}

// Random rows, their values of every length (up to beyond the line's limit)
// and of bytes that the format refuses, that lie close to them (tabs, other
// control characters, DEL, bytes above 127) or are plain: the writer gives
// each row the plain line or refusal, the file holds exactly the lines of
// the rows written, and each reads back as its row.
TEST(WorkFile, RandomRowsAreWrittenAsThePlainLinesAndReadBack) {
  // A constant seed gives the same rows in each run, so the row number in a failure message is
  // enough to find the row again.
  std::mt19937 random(20240611);
  const std::string close = std::string("\t\v\f\x01\x0E\x7D\x7F\x80\xFE\xFF \"'", 14);
  const std::string refused("~\r\n\0", 4);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const auto value = [&]() {
    std::size_t length = pick(4) == 0 ? pick(4) : 1 + pick(24);
    if (pick(50) == 0) length = 100 + pick(900);
    if (pick(400) == 0) length = kWorkFileLineLimit - 40 + pick(80);
    std::string text(length, ' ');
    // The range of 95 characters from the blank upwards ends with the tilde, which is the
    // delimiter. Rows are therefore refused more often than the deliberate replacement on the next
    // line alone would cause.
    for (char& c : text) c = pick(8) == 0 ? close[pick(close.size())] : static_cast<char>(' ' + pick(95));
    if (!text.empty() && pick(12) == 0) text[pick(text.size())] = refused[pick(refused.size())];
    return text;
  };
  TempDir dir;
  LineFile file;
  file.fileName = dir.File("t.dat");
  file.mode = LineFile::kOutput;
  ASSERT_TRUE(file.Open());
  std::string expected;
  std::vector<std::vector<std::string>> writtenRows;
  std::vector<std::vector<bool>> writtenNulls;
  for (int row = 0; row < 20000; ++row) {
    const std::size_t n = 1 + pick(8);
    std::vector<std::string> texts(n);
    std::vector<bool> nulls(n);
    for (std::size_t i = 0; i < n; ++i) {
      nulls[i] = pick(10) == 0;
      // A NULL's text is never looked at.
      texts[i] = nulls[i] && pick(2) == 0 ? std::string("~\n") : value();
    }
    std::vector<ValueView> values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = {texts[i], nulls[i]};
    std::string plain;
    // The plain line serves as the reference for two results: the line BuildRecordLine returns
    // and, through the file's content, the line WriteRecord writes.
    const RowRefusal want = PlainRecordLine(texts, nulls, plain);
    std::string built;
    const RowRefusal got = BuildRecordLine(values, built);
    ASSERT_EQ(got.reason, want.reason) << "row " << row;
    RowRefusal refusal;
    const bool written = WriteRecord(file, values, refusal);
    EXPECT_EQ(refusal.reason, want.reason) << "row " << row;
    if (want.reason != RowRefusal::kNone) {
      EXPECT_FALSE(written);
      EXPECT_EQ(got.column, want.column) << "row " << row;
      EXPECT_EQ(refusal.column, want.column) << "row " << row;
      // A refused row adds nothing to the expected text, so the comparison after the loop also
      // proves that WriteRecord left no part of it in the file.
      continue;
    }
    ASSERT_TRUE(written) << "row " << row;
    ASSERT_EQ(built, plain) << "row " << row;
    expected += plain + "\n";
    writtenRows.push_back(texts);
    writtenNulls.push_back(nulls);
  }
  ASSERT_TRUE(file.Close());
  const std::string content = ReadFile(dir.File("t.dat"));
  // Sizes first, then a plain comparison inside ASSERT_TRUE: ASSERT_EQ on the two strings would
  // print the entire file when they differ.
  ASSERT_EQ(content.size(), expected.size());
  ASSERT_TRUE(content == expected);

  std::size_t start = 0;
  for (std::size_t r = 0; r < writtenRows.size(); ++r) {
    // Searching for the next line feed finds the line's end because no accepted value can contain
    // one. The file has no header, so its lines go to ParseRecordLine directly instead of through
    // ReadRecord.
    const std::size_t end = content.find('\n', start);
    ColumnSet columns(writtenRows[r].size());
    ASSERT_EQ(ParseRecordLine(std::string_view(content).substr(start, end - start), columns), "") << "line " << r;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      EXPECT_EQ(columns[i].nullFlag, writtenNulls[r][i] ? 1 : 0);
      // The text of a NULL is not compared: the row may have held "~\n" or random bytes there, and
      // the file carries an empty text.
      if (!writtenNulls[r][i]) {
        EXPECT_TRUE(columns[i].value == writtenRows[r][i]) << "line " << r << " value " << i;
      }
    }
    start = end + 1;
  }
}

// With lastRecord the reader ends after that record as at the file's end
// (no line cut short, whatever follows) and reads no further than the chunk
// that held its line end: the rest of a big file stays unread.
TEST(WorkFile, AReaderEndsAfterItsLastRecordAndReadsNoFurther) {
  std::string text = "1~PK_ID~1~4~10~0~0~\n";
  for (int i = 1; i <= 1000; ++i) text += "1~" + std::to_string(i) + "~0~\n";
  const std::size_t rangeEnd = text.size();
  // What follows record 1000 would fail if it were read: a record without its flag, then a line of
  // 8 MiB, then a line without a line feed. Reaching the end without a fault shows that none of it
  // was parsed.
  text += "1~damaged~\n" + std::string(8 << 20, 'x') + "\n1~1001~0";
  Reader reader(text);
  reader.file.lastRecord = 1000;
  ASSERT_TRUE(ReadHeader(reader.file));
  int records = 0;
  for (;;) {
    ASSERT_TRUE(ReadRecord(reader.file)) << reader.file.lineFault;
    if (reader.file.endOfFile) break;
    EXPECT_EQ(reader.file.columns[0].value, std::to_string(++records));
  }
  EXPECT_EQ(records, 1000);
  EXPECT_FALSE(EndedWithinLine(reader.file));
  ASSERT_TRUE(ReadRecord(reader.file));  // and stays at its end
  EXPECT_TRUE(reader.file.endOfFile);
  // Seeking by 0 from the current position only reports the offset. It must lie at or after the
  // end of record 1000, at byte 8,913, and at most 65,536 bytes beyond it, which leaves room for
  // reading ahead by one chunk but not for the 8 MiB line.
  const off_t offset = ::lseek(reader.file.descriptor(), 0, SEEK_CUR);
  EXPECT_GE(offset, static_cast<off_t>(rangeEnd));
  EXPECT_LE(offset, static_cast<off_t>(rangeEnd + (1 << 16)));
  // The count of a range's check reads as far.
  EXPECT_EQ(CountRecordLines(reader.path, 1000), 1000);
}

TEST(WorkFile, AReadErrorIsAFailureNotAnEndOfFile) {
  // Reading this file from its start fails with an I/O error.
  for (bool header : {true, false}) {
    WorkFile file;
    // Opening this file succeeds, but a read at offset 0 asks for address 0 of the process, which
    // is not mapped, so the failure comes from the read itself.
    file.fileName = "/proc/self/mem";
    file.mode = LineFile::kInput;
    ASSERT_TRUE(file.Open());
    // ReadRecord is also tried with no header read before it, so the one column that a header
    // would have supplied is set up by hand.
    file.columnCount = 1;
    file.columns.resize(1);
    EXPECT_FALSE(header ? ReadHeader(file) : ReadRecord(file));
    EXPECT_TRUE(file.readError);
    if (!header) {
      // Searching backwards from position 0 can match only at the start, so this tests the
      // beginning of the message and leaves the system's own error text open.
      EXPECT_EQ(file.lineFault.rfind("record 0: the file could not be read (", 0), 0u) << file.lineFault;
    }
  }
}

TEST(WorkFile, AFullDiskIsAFailure) {
  WorkFile file;
  // The device opens normally and fails each write with "no space left". Buffered output may hide
  // that until the file is closed, so the test demands only that the writes and Close do not both
  // report success. A caller must check Close as well before relying on the file.
  file.fileName = "/dev/full";
  file.mode = LineFile::kOutput;
  ASSERT_TRUE(file.Open());
  ColumnSet columns = ExampleColumns();
  SetRow(columns, "1", "Abc");
  RowRefusal refusal;
  const bool written = WriteHeader(file, columns) && WriteRecord(file, columns, refusal);
  const bool closed = file.Close();
  EXPECT_FALSE(written && closed);
}

TEST(WorkFile, ColumnsMatchByNameInAnyCaseAndFactTableKeysBecomeKeys) {
  ColumnSet work = {Column("pk_id", 4, 10, 0), Column("DK_DATE", 4, 10, 0), Column("dk_store", 4, 10, 0),
                    Column("Extra", 12, 5, 1), Column("PK_ID", 4, 10, 0)};
  for (std::size_t i = 0; i < work.size(); ++i) work[i].value = "v" + std::to_string(i);
  ColumnSet target = {Column("PK_DATE", 4, 10, 0), Column("PK_ID", 4, 10, 0), Column("PK_STORE", 4, 10, 0),
                      Column("MISSING", 12, 5, 1)};
  std::string oversized;
  // Target columns are in another order than the work columns and are found by name. PK_DATE and
  // PK_STORE have no partner while the work columns are still called DK_DATE and dk_store, so they
  // become NULL, as MISSING does; this is no failure.
  ASSERT_TRUE(CopyValuesTo(work, MatchColumnsByName(work, target), target, oversized));
  EXPECT_EQ(target[0].nullFlag, 1);
  EXPECT_EQ(target[1].value, "v0");  // the first of two names differing only in case
  EXPECT_EQ(target[2].nullFlag, 1);
  EXPECT_EQ(target[3].nullFlag, 1);

  RenameFactTableKeys(work, 4);
  // Only the first letter is replaced, by a small p, and the rest keeps its case. Matching ignores
  // case, so pK_DATE still finds PK_DATE.
  EXPECT_EQ(work[1].columnName, "pK_DATE");
  EXPECT_EQ(work[2].columnName, "pk_store");
  // The match is computed anew because the renaming changed which names agree.
  ASSERT_TRUE(CopyValuesTo(work, MatchColumnsByName(work, target), target, oversized));
  EXPECT_EQ(target[0].value, "v1");
  EXPECT_EQ(target[0].nullFlag, 0);
  EXPECT_EQ(target[2].value, "v2");

  ColumnSet limited = {Column("A", 4, 10, 0), Column("DK_B", 4, 10, 0)};
  // The number limits how many columns are looked at, not how many are renamed: with 1 only A is
  // examined, and DK_B keeps its name.
  RenameFactTableKeys(limited, 1);
  EXPECT_EQ(limited[1].columnName, "DK_B");

  // Bound as a varchar(1): a value of one character of up to four bytes
  // fits, whatever the buffer holds so far (it grows to the value).
  target[1].sqlType = 12;
  target[1].columnSize = 1;
  target[1].parameterBuffer.assign(1, '\0');
  EXPECT_TRUE(CopyValuesTo(work, MatchColumnsByName(work, target), target, oversized));
  work[0].value = "abcde";
  // A size of 1 allows 4 bytes: "v0" with 2 fits, "abcde" with 5 does not. The copy then fails and
  // names the column as the target spells it, PK_ID, not pk_id as in the work columns.
  EXPECT_FALSE(CopyValuesTo(work, MatchColumnsByName(work, target), target, oversized));
  EXPECT_EQ(oversized, "PK_ID");
}

}  // namespace
}  // namespace qex
