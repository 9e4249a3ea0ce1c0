// The documentation as committed: the tables written from the code's own
// tables are current, every message has its advice, and every relative link
// of the README and the pages under docs/ leads somewhere.
#include <gtest/gtest.h>

#include <filesystem>

#include "docgen/generated_pages.h"
#include "docgen/markdown_links.h"
#include "docgen/message_advice.h"
#include "framework/run/message_catalogue.h"
#include "tests/support/test_support.h"

namespace qex::test {
namespace {

const std::string kRegenerate = "; regenerate it with: " + RegenerateCommand(QEX_BUILD_DIR);

std::string OnePerLine(const std::vector<std::string>& items) {
  std::string all;
  for (const std::string& item : items) all += "  " + item + "\n";
  return all;
}

TEST(Docs, GeneratedTablesAreThoseOfTheCode) {
  for (const GeneratedTable& table : GeneratedTables()) {
    const std::string path = std::string(QEX_SOURCE_DIR) + "/docs/" + table.page;
    const std::string committed = ReadFile(path);
    std::string generated = committed;
    ASSERT_TRUE(ReplaceTable(generated, table.name, table.text()))
        << path << " lacks the lines\n" << BeginMarker(table.name) << EndMarker(table.name);
    EXPECT_TRUE(committed == generated) << "docs/" << table.page << " differs from the code's " << table.name
                                        << " table" << kRegenerate;
  }
}

TEST(Docs, EveryMessageHasAdviceAndEveryAdviceAMessage) {
  EXPECT_TRUE(MessagesWithoutAdvice().empty())
      << "messages without a QEX_ADVICE line in framework/run/catalogue/advice.inc (add one each, then "
      << RegenerateCommand(QEX_BUILD_DIR) << "):\n"
      << OnePerLine(MessagesWithoutAdvice());
  EXPECT_TRUE(AdviceWithoutMessage().empty())
      << "QEX_ADVICE lines for numbers the catalogue lacks:\n" << OnePerLine(AdviceWithoutMessage());
}

// A message's advice is no copy of its text: it says what to do.
TEST(Docs, AdviceIsNotTheMessageText) {
  for (std::size_t i = 0; i < kAllMessageCount; ++i) {
    const char* advice = AdviceFor(kAllMessages[i].number);
    if (advice == nullptr) continue;
    EXPECT_NE(std::string(advice), std::string(kAllMessages[i].text)) << kAllMessages[i].number;
    EXPECT_FALSE(std::string(advice).empty()) << kAllMessages[i].number;
  }
}

TEST(Docs, EveryRelativeLinkNamesAFileAndAnchorThatExist) {
  std::vector<std::string> pages = {"README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QEX_SOURCE_DIR) + "/docs")) {
    if (entry.path().extension() == ".md") pages.push_back("docs/" + entry.path().filename().string());
  }
  ASSERT_GT(pages.size(), 1u);
  EXPECT_EQ(OnePerLine(BrokenLinks(QEX_SOURCE_DIR, pages)), "");
}

// The anchors a link may name: headings as GitHub names them, repeated
// ones numbered, and explicit ids; nothing from inside a code block.
TEST(Docs, AnchorsAreThoseAPageViewerGives) {
  const std::string page =
      "# Warehouse batch toolkit\n## QEXU001: table data mover\n### Large loads: `CommitInterval`\n"
      "### Example\n### Example\n<a id=\"qexs0203\"></a>\n```\n# not a heading\n```\n#not a heading\n";
  const std::set<std::string> expected = {"warehouse-batch-toolkit", "qexu001-table-data-mover",
                                          "large-loads-commitinterval", "example", "example-1", "qexs0203"};
  EXPECT_EQ(PageAnchors(page), expected);
}

TEST(Docs, ABrokenLinkIsFound) {
  TempDir dir;
  WriteFile(dir.File("a.md"), "# Top\nSee [b](b.md#there), [gone](missing.md), [top](#top), [no](#nowhere),\n"
                              "[site](https://example.org/x.md) and `[code](nothing.md)`.\n");
  WriteFile(dir.File("b.md"), "## There\n");
  const std::vector<std::string> expected = {"a.md: missing.md", "a.md: #nowhere"};
  EXPECT_EQ(BrokenLinks(dir.path(), {"a.md"}), expected);
}

}  // namespace
}  // namespace qex::test
