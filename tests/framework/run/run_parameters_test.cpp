/*
 * Checks how command-line arguments become a filled RunParameters, and the two text helpers beside
 * that step, CompareNoCase and MaskConnectionString. An argument splits into name and value. The
 * value is kept as text, and for options and numbers an int code in a ws_ field is derived from
 * it. ParseRunParameters returns an empty optional when it takes the arguments, or a refusal with
 * a message number and a detail. Most tests go through Parse, which expects no refusal; the tests
 * of refusals and of single programs call ParseRunParameters themselves. Many cases are tables, so
 * a new rule usually means a new row.
 */
#include "framework/run/run_parameters.h"

#include <gtest/gtest.h>

#include "framework/text/compare_no_case.h"
#include "framework/run/mask_connection_string.h"
#include "framework/run/parameter_table.h"

namespace qex {
namespace {

// Parses for the default program and expects the arguments to be taken. The expectation is not
// fatal, so after a refusal the caller still gets the object as far as it was filled, and its own
// checks may fail as well.
RunParameters Parse(const std::vector<std::string>& arguments) {
  RunParameters p;
  EXPECT_FALSE(ParseRunParameters(arguments, p).has_value());
  return p;
}

TEST(RunParameters, NoArgumentsGiveTheDefaults) {
  const RunParameters p = Parse({});
  EXPECT_EQ(p.DBConnectionInParameter, "Not Set");
  EXPECT_EQ(p.DBConnectionOutParameter, "Not Set");
  EXPECT_EQ(p.OutTableName, "Not Set");
  // The file names are numbered from 1 but stored from 0, so index 9 belongs to QEXF010FileName.
  EXPECT_EQ(p.QEXFFileNames[9], "Not Set");
  // Audit starts empty, unlike the names above, which start as the text "Not Set".
  EXPECT_EQ(p.Audit, "");
  EXPECT_EQ(p.InsertUpdateOption, "InsertOnly");
  EXPECT_EQ(p.DataMovementOption, "Transfer");
  // An option's code is the place of its word in the list that refusals quote. DataMovementOption
  // has Unload, Load, Transfer, so its default Transfer gives 3, while InsertOnly is the first of
  // its list and gives 1.
  EXPECT_EQ(p.ws_InsertUpdateOption, 1);
  EXPECT_EQ(p.ws_DataMovementOption, 3);
  EXPECT_EQ(p.ws_SourceDataBase, 1);
  EXPECT_EQ(p.ws_TargetDataBase, 1);
  EXPECT_EQ(p.ws_ErrorMessageOutput, 1);
  EXPECT_EQ(p.ws_DebugLevel, 0);
  EXPECT_EQ(p.ws_LoadFactTable, 0);
  EXPECT_EQ(p.ws_Audit, 0);
  // The text opens with one "::" and each argument adds itself and another "::", so without
  // arguments the opening one is left.
  EXPECT_EQ(p.SubmittedParameters, "::");
}

TEST(RunParameters, NamesIgnoreCaseAndValuesSplitAtTheFirstEquals) {
  // The second argument holds further equals signs. Only the first one splits it, so the value is
  // the whole "DSN=a;UID=b".
  const RunParameters p = Parse({"debuglevel=2", "DBConnectionInParameter=DSN=a;UID=b", "SQLFileName", "qexf010filename=x"});
  EXPECT_EQ(p.DebugLevel, "2");
  EXPECT_EQ(p.ws_DebugLevel, 2);
  EXPECT_EQ(p.DBConnectionInParameter, "DSN=a;UID=b");
  // No output connection was submitted, so it takes the input side's.
  EXPECT_EQ(p.DBConnectionOutParameter, "DSN=a;UID=b");
  EXPECT_EQ(p.SQLFileName, "SQLFileName");  // a name without "=" is its own value
  EXPECT_EQ(p.QEXFFileNames[9], "x");
  // The submitted text keeps the arguments in their order and in the letter case they were typed
  // in, not in the parameters' own spelling.
  EXPECT_EQ(p.SubmittedParameters,
            "::debuglevel=2::DBConnectionInParameter=DSN=a;UID=b::SQLFileName::qexf010filename=x::");
}

TEST(RunParameters, DerivedCodes) {
  struct Case {
    std::vector<std::string> arguments;
    // A pointer to member, so that one table can check a different int field in each row.
    int RunParameters::*code;
    int expected;
  };
  // DebugLevel is read leniently: leading blanks are skipped and reading stops at the first
  // character that is no digit, so "  7x" gives 7 and "abc" gives 0. A blank DataMovementOption
  // gives 1, not the 3 of a missing one. A commit interval below 1 is raised to 1. Of a parameter
  // given twice the last counts, so DebugLevel=1 then DebugLevel=0 gives 0. Rows with just
  // Audit=Yes check the default of some other code.
  const Case cases[] = {
      {{"DebugLevel=abc"}, &RunParameters::ws_DebugLevel, 0},
      {{"DebugLevel=-1"}, &RunParameters::ws_DebugLevel, -1},
      {{"DebugLevel=  7x"}, &RunParameters::ws_DebugLevel, 7},
      {{"InsertUpdateOption="}, &RunParameters::ws_InsertUpdateOption, 1},
      {{"InsertUpdateOption=updatetheninsert"}, &RunParameters::ws_InsertUpdateOption, 4},
      {{"InsertUpdateOption=InsertThenDeleteInsert"}, &RunParameters::ws_InsertUpdateOption, 3},
      {{"DataMovementOption=load"}, &RunParameters::ws_DataMovementOption, 2},
      {{"TargetDatabase=oracle9"}, &RunParameters::ws_TargetDataBase, 4},
      {{"TargetDatabase=MSACCESS"}, &RunParameters::ws_TargetDataBase, 2},
      {{"SourceDatabase=ORACLE8"}, &RunParameters::ws_SourceDataBase, 3},
      {{"ErrorMessageOutput=errorfile"}, &RunParameters::ws_ErrorMessageOutput, 2},
      {{"ErrorMessageOutput=TargetDatabase"}, &RunParameters::ws_ErrorMessageOutput, 3},
      {{"LoadFactTable=yes"}, &RunParameters::ws_LoadFactTable, 1},
      {{"Audit=YES"}, &RunParameters::ws_Audit, 1},
      {{"Audit=No"}, &RunParameters::ws_Audit, 0},
      {{"Audit="}, &RunParameters::ws_Audit, 0},
      {{"LoadFactTable=NO"}, &RunParameters::ws_LoadFactTable, 0},
      {{"DataMovementOption= "}, &RunParameters::ws_DataMovementOption, 1},
      {{"BulkPath=odbc"}, &RunParameters::ws_BulkPathOdbc, 1},
      {{"BulkPath=COPY"}, &RunParameters::ws_BulkPathOdbc, 0},
      {{"DebugLevel=1", "DebugLevel=0"}, &RunParameters::ws_DebugLevel, 0},
      {{"Audit=Yes"}, &RunParameters::ws_CommitInterval, 1},
      {{"commitinterval=500"}, &RunParameters::ws_CommitInterval, 500},
      {{"CommitInterval=0"}, &RunParameters::ws_CommitInterval, 1},
      {{"CommitInterval=-4"}, &RunParameters::ws_CommitInterval, 1},
      {{"Audit=Yes"}, &RunParameters::ws_QueryTimeout, 0},
      {{"querytimeout=30"}, &RunParameters::ws_QueryTimeout, 30},
      {{"QueryTimeout=0"}, &RunParameters::ws_QueryTimeout, 0},
      {{"QueryTimeout=2147483"}, &RunParameters::ws_QueryTimeout, 2147483},
      {{"QueryTimeout=-4"}, &RunParameters::ws_QueryTimeout, 0},
      {{"Audit=Yes"}, &RunParameters::ws_Progress, 1},
      {{"progress=no"}, &RunParameters::ws_Progress, 0},
      {{"Audit=Yes"}, &RunParameters::ws_ProgressInterval, 0},
      {{"ProgressInterval=10"}, &RunParameters::ws_ProgressInterval, 10},
      {{"ProgressInterval=ten"}, &RunParameters::ws_ProgressInterval, 0},
  };
  for (const Case& c : cases) {
    const RunParameters p = Parse(c.arguments);
    EXPECT_EQ(p.*c.code, c.expected) << c.arguments.front();
  }
  // The text stays empty as submitted; the code 1 does not bring back the default word InsertOnly.
  EXPECT_EQ(Parse({"InsertUpdateOption="}).InsertUpdateOption, "");
}

// The whole-number parameters are read once: a text that is none of a
// parameter's form is marked refused, and its code keeps its default.
TEST(RunParameters, WholeNumberTextsAreReadOnce) {
  struct Case {
    std::string argument;
    // The mark and the code are checked together, because a code of 1 or 0 may be a default, a
    // value given or the result of a refused text.
    bool RunParameters::*refused;
    int RunParameters::*code;
    bool expectRefused;
    int expected;
  };
  const auto commit = &RunParameters::commitIntervalRefused;
  const auto timeout = &RunParameters::queryTimeoutRefused;
  const auto interval = &RunParameters::progressIntervalRefused;
  // CommitInterval knows "Not Set" in exactly that letter case, QueryTimeout in any. A sign is
  // part of the form for CommitInterval: "+5" gives 5, and "-3" is well formed and raised to 1
  // without a mark. A number too large for an int is held at 2147483647. QueryTimeout has a range
  // instead: 2147484 is one past its end and is marked.
  const Case cases[] = {
      {"Audit=Yes", commit, &RunParameters::ws_CommitInterval, false, 1},
      {"CommitInterval=Not Set", commit, &RunParameters::ws_CommitInterval, false, 1},
      {"CommitInterval=not set", commit, &RunParameters::ws_CommitInterval, true, 1},
      {"CommitInterval=+5", commit, &RunParameters::ws_CommitInterval, false, 5},
      {"CommitInterval=007", commit, &RunParameters::ws_CommitInterval, false, 7},
      {"CommitInterval=-3", commit, &RunParameters::ws_CommitInterval, false, 1},
      {"CommitInterval=99999999999", commit, &RunParameters::ws_CommitInterval, false, 2147483647},
      {"CommitInterval=", commit, &RunParameters::ws_CommitInterval, true, 1},
      {"CommitInterval=+", commit, &RunParameters::ws_CommitInterval, true, 1},
      {"CommitInterval= 5", commit, &RunParameters::ws_CommitInterval, true, 1},
      {"CommitInterval=5x", commit, &RunParameters::ws_CommitInterval, true, 1},
      {"CommitInterval=ten", commit, &RunParameters::ws_CommitInterval, true, 1},
      {"Audit=Yes", timeout, &RunParameters::ws_QueryTimeout, false, 0},
      {"QueryTimeout=NOT SET", timeout, &RunParameters::ws_QueryTimeout, false, 0},
      {"QueryTimeout=30", timeout, &RunParameters::ws_QueryTimeout, false, 30},
      {"QueryTimeout=2147484", timeout, &RunParameters::ws_QueryTimeout, true, 0},
      {"QueryTimeout=-1", timeout, &RunParameters::ws_QueryTimeout, true, 0},
      {"ProgressInterval=10", interval, &RunParameters::ws_ProgressInterval, false, 10},
      {"ProgressInterval=ten", interval, &RunParameters::ws_ProgressInterval, true, 0},
      {"ProgressInterval=", interval, &RunParameters::ws_ProgressInterval, true, 0},
  };
  for (const Case& c : cases) {
    // Parse expects no refusal even in the rows with a marked text: a bad number sets the flag and
    // leaves it to the reader of the flag to act on it.
    const RunParameters p = Parse({c.argument});
    EXPECT_EQ(p.*c.refused, c.expectRefused) << c.argument;
    EXPECT_EQ(p.*c.code, c.expected) << c.argument;
  }
  // A program that does not read the parameter refuses nothing.
  RunParameters p;
  // The same texts that are marked above, now parsed for a program that reads neither parameter.
  ASSERT_FALSE(ParseRunParameters({"CommitInterval=ten", "ProgressInterval=ten"}, p, kQexbm01));
  EXPECT_FALSE(p.commitIntervalRefused);
  EXPECT_FALSE(p.progressIntervalRefused);
}

// The database kinds decide the form of the tables' names; a word that is
// none of them counts as SQLSERVER2000.
TEST(RunParameters, DatabaseKindsGiveTheFormsOfTableNames) {
  // The empty word stands for the words outside the list; it falls back to the catalogue, schema
  // and table form.
  const std::pair<const char*, TableNaming> cases[] = {
      {"SQLSERVER2000", TableNaming::kCatalogSchemaTable}, {"msaccess", TableNaming::kTableAlone},
      {"ORACLE8", TableNaming::kSchemaTable},              {"Oracle9", TableNaming::kSchemaTable},
      {"", TableNaming::kCatalogSchemaTable},
  };
  for (const auto& [word, naming] : cases) {
    const RunParameters p = Parse({std::string("SourceDatabase=") + word, std::string("TargetDatabase=") + word});
    EXPECT_EQ(NamingOf(p.ws_SourceDataBase), naming) << word;
    EXPECT_EQ(NamingOf(p.ws_TargetDataBase), naming) << word;
  }
  // Each side has its own kind, so one run can name its source and target tables in different
  // forms.
  const RunParameters mixed = Parse({"SourceDatabase=MSACCESS", "TargetDatabase=ORACLE9"});
  EXPECT_EQ(NamingOf(mixed.ws_SourceDataBase), TableNaming::kTableAlone);
  EXPECT_EQ(NamingOf(mixed.ws_TargetDataBase), TableNaming::kSchemaTable);
  EXPECT_EQ(NamingOf(Parse({}).ws_TargetDataBase), TableNaming::kCatalogSchemaTable);
  // A number that is no known code gets the same fallback instead of failing.
  EXPECT_EQ(NamingOf(7), TableNaming::kCatalogSchemaTable);
}

// Anything but a whole number of seconds within the range is refused by
// every program at its start; "not set" in any letter case means no limit.
TEST(RunParameters, QueryTimeoutIsAWholeNumberOfSeconds) {
  for (const char* good : {"Not Set", "not set", "0", "007", "2147483"}) {
    EXPECT_TRUE(QueryTimeoutSeconds(good).has_value()) << good;
  }
  EXPECT_EQ(QueryTimeoutSeconds("007"), 7);
  // Stricter than CommitInterval: a plus sign is refused here too, as are blanks on either side.
  // 2147484 is the first number past the range, and the twenty nines do not fit even 64 bits, so
  // they must be refused and not wrapped round to a small number.
  for (const char* bad : {"", "abc", "-1", "+5", "1.5", " 5", "5 ", "2147484", "99999999999999999999"}) {
    EXPECT_FALSE(QueryTimeoutSeconds(bad).has_value()) << bad;
  }
}

TEST(RunParameters, OutputSideDefaultsFromTheInputSide) {
  EXPECT_EQ(Parse({"InCatalogName=C"}).OutCatalogName, "C");
  EXPECT_EQ(Parse({"InCatalogName=C", "OutCatalogName=D"}).OutCatalogName, "D");
  // "not set" in any letter case counts as not given, so the input side's name still applies.
  EXPECT_EQ(Parse({"InCatalogName=C", "OutCatalogName=not set"}).OutCatalogName, "C");
  EXPECT_EQ(Parse({"InSchemaName=s"}).OutSchemaName, "s");
  EXPECT_EQ(Parse({"InTableName=t"}).OutTableName, "t");
  // An input name that is itself "not set" is not copied: the output keeps its default spelling
  // "Not Set".
  EXPECT_EQ(Parse({"InTableName=not set"}).OutTableName, "Not Set");
}

// A program keeps the values of the parameters it reads only; the others
// are ignored as unknown names are, though their widths still count.
TEST(RunParameters, AProgramKeepsWhatItReads) {
  RunParameters p;
  ASSERT_FALSE(ParseRunParameters({"WorkFileName=w", "SQLFileName=s", "InTableName=t", "Audit=Yes"}, p, kQexu002));
  EXPECT_EQ(p.SQLFileName, "s");
  EXPECT_EQ(p.ws_Audit, 1);
  EXPECT_EQ(p.WorkFileName, "Not Set");
  // QEXU002 does not read InTableName, so no default for the output table is drawn from it.
  EXPECT_EQ(p.OutTableName, "Not Set");
  // The submitted text records what was typed, including the arguments whose values were not kept.
  EXPECT_EQ(p.SubmittedParameters, "::WorkFileName=w::SQLFileName=s::InTableName=t::Audit=Yes::");

  ASSERT_FALSE(ParseRunParameters({"InTableName=t", "InCatalogName=c"}, p, kQexbm01));
  EXPECT_EQ(p.OutTableName, "t");  // its default, from a parameter the program reads for it
  EXPECT_EQ(p.OutCatalogName, "c");

  // QEXU004's connection comes from its profile: the command line's is not kept.
  ASSERT_FALSE(ParseRunParameters({"DBConnectionOutParameter=DSN=dw", "TargetDatabase=ORACLE9"}, p, kQexu004));
  EXPECT_EQ(p.DBConnectionOutParameter, "Not Set");
  EXPECT_EQ(p.ws_TargetDataBase, 4);

  // WorkFileName holds at most 999 bytes. The width is checked before it matters whether the
  // program reads the parameter.
  const auto refusal = ParseRunParameters({"WorkFileName=" + std::string(1000, 'w')}, p, kQexu002);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->messageNumber, "QEXS0200");
}

TEST(RunParameters, PasswordsAreMaskedInTheSubmittedParametersOnly) {
  const RunParameters p = Parse({"DBConnectionOutParameter=DSN=dw;UID=etl;pwd=secret"});
  EXPECT_EQ(p.DBConnectionOutParameter, "DSN=dw;UID=etl;pwd=secret");
  EXPECT_EQ(p.SubmittedParameters, "::DBConnectionOutParameter=DSN=dw;UID=etl;pwd=***::");
  // A value that begins with the password, and a bare password argument:
  // no parameter has its name, and the refusal quotes the name alone.
  RunParameters q;
  // The second argument is split like the others, into the name PWD and the value "secret". No
  // parameter is called PWD, so it is refused as unknown.
  const auto refusal = ParseRunParameters({"DBConnectionInParameter=PWD=secret;DSN=dw", "PWD=secret"}, q);
  // The submitted text is filled and masked although the call is refused, so it can be reported
  // with the refusal.
  EXPECT_EQ(q.SubmittedParameters, "::DBConnectionInParameter=PWD=***;DSN=dw::PWD=***::");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->messageNumber, "QEXS0300");
  // Details of other refusals do quote a value, so this one must be checked not to carry the
  // password.
  EXPECT_EQ(refusal->detail.find("secret"), std::string::npos) << refusal->detail;
}

TEST(RunParameters, ArgumentsThatDoNotFitAreRefused) {
  RunParameters p;
  auto refusal = ParseRunParameters({"OutTableName=" + std::string(256, 't')}, p);
  // Fatal on purpose: the next lines look into the optional, which is undefined when it is empty.
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->messageNumber, "QEXS0200");
  EXPECT_NE(refusal->detail.find("OutTableName"), std::string::npos);
  EXPECT_NE(refusal->detail.find("255"), std::string::npos);

  // The widths are inclusive: 255 bytes fit where 256 did not.
  EXPECT_FALSE(ParseRunParameters({"OutTableName=" + std::string(255, 't')}, p).has_value());
  EXPECT_FALSE(ParseRunParameters({"DBConnectionOutParameter=" + std::string(999, 'c')}, p).has_value());
  refusal = ParseRunParameters({"DebugLevel=" + std::string(100, '1')}, p);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->messageNumber, "QEXS0200");

  // A name of 100 bytes gets the number for its length, not QEXS0300 for an unknown name, so the
  // length is judged first.
  refusal = ParseRunParameters({std::string(100, 'n') + "=1"}, p);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->messageNumber, "QEXS0201");

  // Arguments are counted as submitted, repeats included: 101 copies of one are too many, 100 are
  // taken.
  refusal = ParseRunParameters(std::vector<std::string>(101, "Audit=Yes"), p);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->messageNumber, "QEXS0202");
  EXPECT_FALSE(ParseRunParameters(std::vector<std::string>(100, "Audit=Yes"), p).has_value());
}

// The mover checks the values; here they are texts of their widths: a file
// name as WorkFileName, short options for the numbers.
TEST(RunParameters, TheLoadsRejectParametersKeepTheirTexts) {
  // "ten" and "-3" pass here without a refusal, unlike a wrong word for an option.
  const RunParameters p = Parse({"rejectfilename=r.dat", "MAXERRORS=ten", "FirstRecord=-3"});
  EXPECT_EQ(p.RejectFileName, "r.dat");
  EXPECT_EQ(p.MaxErrors, "ten");
  EXPECT_EQ(p.FirstRecord, "-3");
  EXPECT_EQ(Parse({}).RejectFileName, "Not Set");
  RunParameters q;
  EXPECT_FALSE(ParseRunParameters({"RejectFileName=" + std::string(999, 'r')}, q).has_value());
  EXPECT_TRUE(ParseRunParameters({"RejectFileName=" + std::string(1000, 'r')}, q).has_value());
  EXPECT_TRUE(ParseRunParameters({"MaxErrors=" + std::string(100, '1')}, q).has_value());
  EXPECT_TRUE(ParseRunParameters({"FirstRecord=" + std::string(100, '1')}, q).has_value());
}

TEST(RunParameters, SubmittedParametersAreCutToTheirWidth) {
  RunParameters p;
  std::vector<std::string> arguments;
  // Each argument takes over 900 bytes, so three already pass the 1999 bytes kept. Each value is
  // within its own width, so the cut causes no refusal.
  for (const std::string& name : FileParameterNames()) arguments.push_back(name + "=" + std::string(900, 'x'));
  EXPECT_FALSE(ParseRunParameters(arguments, p).has_value());
  EXPECT_EQ(p.SubmittedParameters.size(), 1999u);

  // The cut falls between characters: after the first argument and
  // "QEXF002FileName=" 965 bytes are left for two-byte characters, so the
  // last whole one ends at byte 1998.
  std::string accented;
  // Each round adds one character of two bytes in UTF-8, 998 bytes in all, which still fits a file
  // name.
  for (int i = 0; i < 499; ++i) accented += "\xC3\xA9";
  EXPECT_FALSE(ParseRunParameters({"QEXF001FileName=" + accented, "QEXF002FileName=" + accented}, p).has_value());
  // The bytes before the second value are 2 + 16 + 998 + 2 + 16 = 1034, which leaves 965 of 1999.
  // That holds 482 whole characters, or 964 bytes, and the odd byte stays unused. The text starts
  // afresh on each call, as nothing of the earlier arguments is left in it.
  EXPECT_EQ(p.SubmittedParameters,
            "::QEXF001FileName=" + accented + "::QEXF002FileName=" + accented.substr(0, 964));
}

// A typo must not run as a default: a name no program knows and an
// option's value outside its words are refused, the nearest name offered.
TEST(RunParameters, TyposAreRefused) {
  struct Case {
    std::vector<std::string> arguments;
    unsigned program;
    const char* number;  // empty: taken
    const char* detail;
  };
  // Details are compared whole, so the order and spelling of the listed words are part of what is
  // checked. A bare "Audit" is its own value and is reported as Audit=Audit. Blanks are not
  // trimmed: "Yes " is refused, and its blank shows as the double space in the detail, yet a value
  // of nothing but blanks is taken as empty.
  const std::vector<Case> cases = {
      {{"OutputTableName=dim_store2"}, kQexu001, "QEXS0300", "OutputTableName (the nearest known name: OutTableName)"},
      {{"insertupdateoptions=InsertThenUpdate"}, kQexu001, "QEXS0300",
       "insertupdateoptions (the nearest known name: InsertUpdateOption)"},
      {{"Audit=Yes", "Xyzzy=1"}, kQexu002, "QEXS0300", "Xyzzy (no known name is near it)"},
      {{"--verbose"}, kQexbm01, "QEXS0300", "--verbose (no known name is near it)"},
      {{"DataMovementOption=Laod"}, kQexu001, "QEXS0301", "DataMovementOption=Laod (its words: Unload, Load, Transfer)"},
      {{"InsertUpdateOption=Upsert"}, kQexu001, "QEXS0301",
       "InsertUpdateOption=Upsert (its words: InsertOnly, InsertThenUpdate, InsertThenDeleteInsert, UpdateThenInsert)"},
      {{"Audit=Y"}, kQexu002, "QEXS0301", "Audit=Y (its words: Yes, No)"},
      {{"Audit"}, kQexbm02, "QEXS0301", "Audit=Audit (its words: Yes, No)"},
      {{"TargetDatabase=DB2"}, kQexu003, "QEXS0301",
       "TargetDatabase=DB2 (its words: SQLSERVER2000, MSACCESS, ORACLE8, ORACLE9)"},
      {{"SourceDatabase=oracle"}, kQexu001, "QEXS0301",
       "SourceDatabase=oracle (its words: SQLSERVER2000, MSACCESS, ORACLE8, ORACLE9)"},
      {{"ErrorMessageOutput=printer"}, kQexu002, "QEXS0301",
       "ErrorMessageOutput=printer (its words: cerr, ErrorFile, TargetDatabase)"},
      {{"LoadFactTable=1"}, kQexu001, "QEXS0301", "LoadFactTable=1 (its words: Yes, No)"},
      {{"Progress=Off"}, kQexu002, "QEXS0301", "Progress=Off (its words: Yes, No)"},
      {{"BulkPath=fast"}, kQexu001, "QEXS0301", "BulkPath=fast (its words: ODBC, COPY)"},
      {{"Audit=Yes "}, kQexu001, "QEXS0301", "Audit=Yes  (its words: Yes, No)"},
      // Taken: another program's parameter (its value unread), empty and
      // blank values, each option's words in any letter case.
      {{"InsertUpdateOption=Laod", "WorkFileName=w"}, kQexu002, "", ""},
      {{"SQLFileName=s", "InTableName=t"}, kQexu001, "", ""},
      {{"Audit=", "LoadFactTable= ", "BulkPath=", "Progress=NO"}, kQexu001, "", ""},
      {{"qexf003filename=x", "TARGETDATABASE=oracle9", "ErrorMessageOutput=ERRORFILE"}, kQexbm01, "", ""},
  };
  for (const Case& c : cases) {
    RunParameters p;
    const auto refusal = ParseRunParameters(c.arguments, p, c.program);
    if (*c.number == '\0') {
      // The detail is read only when the expectation fails, which is when a refusal is present.
      EXPECT_FALSE(refusal.has_value()) << c.arguments.front() << ": " << refusal->detail;
      continue;
    }
    // Ends the whole test at the first case that is wrongly taken, so later rows are then not run.
    ASSERT_TRUE(refusal.has_value()) << c.arguments.front();
    EXPECT_EQ(refusal->messageNumber, c.number) << c.arguments.front();
    EXPECT_EQ(refusal->detail, c.detail);
  }
}

TEST(CompareNoCase, OrdersByUpperCasedBytes) {
  EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
  EXPECT_EQ(CompareNoCase("abc", "abd"), -1);
  EXPECT_EQ(CompareNoCase("abd", "ABC"), 1);
  // A text that is the beginning of the other sorts first.
  EXPECT_EQ(CompareNoCase("ab", "abc"), -1);
  EXPECT_EQ(CompareNoCase("", ""), 0);
  // The byte 0xE9 counts as 233 and sorts after "A" at 65. Compared as signed char it would be
  // negative and sort first.
  EXPECT_EQ(CompareNoCase("\xe9", "a"), 1);  // unsigned bytes
  const std::string long1000(1000, 'a');
  // A text of 1000 bytes is too long to compare: the result is -2 even for two equal texts, so a
  // caller must not read each negative result as "less". At 999 bytes the comparison still works.
  EXPECT_EQ(CompareNoCase(long1000, long1000), -2);
  EXPECT_EQ(CompareNoCase(std::string(999, 'a'), std::string(999, 'A')), 0);
}

TEST(MaskConnectionString, HidesEveryPasswordAndKeepsTheRest) {
  // A part's name must be PWD or Password as a whole, in any letter case and with white space
  // around it, so PWDX and XPWD are kept. All after the equals sign becomes ***, blanks included.
  // A value in braces runs to its closing brace, with "}}" standing for a brace inside it:
  // {a}}b;c} is one value and its semicolon ends nothing. An empty password is masked as well.
  // Inside pqopt white space separates the options, and a quoted value may hold blanks and a quote
  // after a backslash.
  const std::pair<const char*, const char*> cases[] = {
      {"DSN=dw;UID=etl;PWD=secret", "DSN=dw;UID=etl;PWD=***"},
      {"DSN=dw;pwd=secret;UID=etl", "DSN=dw;pwd=***;UID=etl"},
      {"DSN=dw; PWD = secret ;UID=etl", "DSN=dw; PWD =***;UID=etl"},
      {"Driver=x;Password=secret", "Driver=x;Password=***"},
      {"Driver=x;PASSWORD={a;b};UID=u", "Driver=x;PASSWORD=***;UID=u"},
      {"Driver=x;PWD={a}}b;c};UID=u", "Driver=x;PWD=***;UID=u"},
      {"PWD=", "PWD=***"},
      {"DSN=dw", "DSN=dw"},
      {"Not Set", "Not Set"},
      {"DSN={odd;name};PWD=p", "DSN={odd;name};PWD=***"},
      {"DSN=dw;PWDX=keep;XPWD=keep", "DSN=dw;PWDX=keep;XPWD=keep"},
      // Whatever white space a part begins with.
      {"DSN=dw;\nPWD=secret;UID=u", "DSN=dw;\nPWD=***;UID=u"},
      {"DSN=dw;\r\nPWD=secret", "DSN=dw;\r\nPWD=***"},
      {"DSN=dw;\vPassword=secret", "DSN=dw;\vPassword=***"},
      {"DSN=dw;\fpwd\t=\tsecret", "DSN=dw;\fpwd\t=***"},
      {"\tPWD=secret", "\tPWD=***"},
      {"DSN=dw;PWD=\n{a;b};UID=u", "DSN=dw;PWD=***;UID=u"},
      // A password among the options a value carries for the driver's client library.
      {"Driver=x;pqopt={password=secret};UID=u", "Driver=x;pqopt={password=***};UID=u"},
      {"Driver=x;pqopt={keepalives=1 PASSWORD = 's e\\'c' sslmode=require}",
       "Driver=x;pqopt={keepalives=1 PASSWORD =*** sslmode=require}"},
      {"Driver=x;pqopt={password=a}}b;c}", "Driver=x;pqopt={password=***}"},
      {"Driver=x;pqopt={a=1\npassword=s1 pwd=s2}", "Driver=x;pqopt={a=1\npassword=*** pwd=***}"},
      {"Driver=x;pqopt=password=secret", "Driver=x;pqopt=password=***"},
      {"Driver=x;pqopt={passwordx=keep xpassword=keep}", "Driver=x;pqopt={passwordx=keep xpassword=keep}"},
      {"a;;b;", "a;;b;"},
      {"", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(MaskConnectionString(input), expected) << input;
}

}  // namespace
}  // namespace qex
