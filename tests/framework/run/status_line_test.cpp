// The status line fitted to the terminal's width: figures go whole, the
// least useful first, and the line never reaches the last column.
#include "framework/run/status_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/random_scenarios.h"

namespace qex::test {
namespace {

// A load's line as the progress meter draws it.
const std::vector<StatusFigure> kLoad = {{"", "QEXU001", 2},          {" ", "load:", 6},   {" ", "1234567 records", 7},
                                         {", ", "41152/s", 3},        {", ", "0:00:30", 1}, {", ", "12% read", 5},
                                         {", ", "0:03:40 left", 4}};

TEST(StatusLine, FitsTheTerminalsWidthDroppingTheLeastUsefulFiguresFirst) {
  const std::string whole = "QEXU001 load: 1234567 records, 41152/s, 0:00:30, 12% read, 0:03:40 left";
  const struct {
    std::size_t columns;
    std::string line;
  } cases[] = {
      {200, whole},
      {80, whole},
      {whole.size() + 1, whole},
      {whole.size(), "QEXU001 load: 1234567 records, 41152/s, 12% read, 0:03:40 left"},
      {60, "load: 1234567 records, 41152/s, 12% read, 0:03:40 left"},
      {40, "load: 1234567 records, 12% read"},
      {30, "load: 1234567 records"},
      {16, "1234567 records"},
      {15, ""},
      {1, ""},
      {0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FitStatusLine(kLoad, c.columns), c.line) << c.columns << " columns";
}

// Random figures and widths: the line is always the figures of the highest
// ranks that fit, whole, in their order, one column short of the width.
TEST(StatusLine, RandomFiguresAndWidthsGiveWholeFiguresOfTheHighestRanks) {
  RandomDraws draws(20270102);
  for (int round = 0; round < 2000; ++round) {
    std::vector<StatusFigure> figures;
    const int count = draws.Number(1, 8);
    for (int i = 0; i < count; ++i) {
      figures.push_back({i == 0 ? "" : draws.Pick<std::string>({", ", " ", "; "}),
                         std::string(static_cast<std::size_t>(draws.Number(1, 30)), static_cast<char>('a' + i)),
                         draws.Number(0, 9)});
    }
    const std::size_t columns = static_cast<std::size_t>(draws.Number(0, 250));
    const std::string line = FitStatusLine(figures, columns);
    EXPECT_LT(line.size(), std::max<std::size_t>(columns, 1));
    // Which figures the line shows, each whole or not at all.
    std::vector<bool> shown(figures.size());
    std::string rebuilt;
    for (std::size_t i = 0; i < figures.size(); ++i) {
      shown[i] = line.find(figures[i].text) != std::string::npos;
      if (!shown[i]) continue;
      if (!rebuilt.empty()) rebuilt += figures[i].separator;
      rebuilt += figures[i].text;
    }
    EXPECT_EQ(line, rebuilt) << columns;
    // A figure dropped while one of a lower rank stays: never. And the
    // figure dropped last (the highest rank dropped) would not have fitted.
    std::size_t last = figures.size();
    for (std::size_t i = 0; i < figures.size(); ++i) {
      if (shown[i]) continue;
      for (std::size_t j = 0; j < figures.size(); ++j) {
        if (shown[j]) {
          EXPECT_LE(figures[i].rank, figures[j].rank) << columns;
        }
      }
      if (last == figures.size() || figures[i].rank > figures[last].rank) last = i;
    }
    if (last < figures.size()) {
      std::string wider;
      for (std::size_t i = 0; i < figures.size(); ++i) {
        if (!shown[i] && i != last) continue;
        if (!wider.empty()) wider += figures[i].separator;
        wider += figures[i].text;
      }
      EXPECT_GE(wider.size() + 1, std::max<std::size_t>(columns, 1)) << columns;
    }
  }
}

}  // namespace
}  // namespace qex::test
