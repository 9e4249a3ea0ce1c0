/*
 * Turns one seeded generator into random test values, given as text, and calls a scenario with one
 * seed after another until time runs out or a test fails. The draws share one engine, so a value
 * depends on how many draws came before it: adding or moving a draw changes what an old seed
 * gives.
 */
#include "tests/support/random_scenarios.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qex::test {

std::string RandomDraws::Digits(int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + Number(0, 9));
  return digits;
}

std::string RandomDraws::Integer(std::int64_t low, std::int64_t high) {
  // Each end gets about one draw in ten here, besides its small chance in the even draw below.
  if (Chance(20)) return std::to_string(Chance(50) ? low : high);
  return std::to_string(std::uniform_int_distribution<std::int64_t>(low, high)(random_));
}

std::string RandomDraws::Decimal(int wholeDigits, int fractionDigits) {
  std::string text = (Chance(30) ? "-" : "") + Digits(Number(1, wholeDigits));
  if (fractionDigits > 0 && Chance(70)) text += "." + Digits(Number(1, fractionDigits));
  return text;
}

std::string RandomDraws::Day(int firstYear, int lastYear) {
  char text[16];
  // 1970 and 2000 can come up even when they lie outside the range.
  const int year = Chance(10) ? Pick<int>({firstYear, lastYear, 1970, 2000}) : Number(firstYear, lastYear);
  // Day 28 exists in every month, so no month length or leap year needs checking.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, Number(1, 12), Number(1, 28));
  return text;
}

std::string RandomDraws::TimeOfDay() {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", Number(0, 23), Number(0, 59), Number(0, 59));
  return std::string(text) + (Chance(70) ? "." + Digits(Number(1, 6)) : "");
}

std::string RandomDraws::Text(const std::vector<std::string>& pieces, int longest) {
  std::string text;
  int characters = 0;
  const int count = Number(0, longest);
  while (characters < count) {
    const std::string piece = Pick(pieces);
    // Counts the bytes that begin a UTF-8 character: "é" is C3 A9, and A9 (binary 10......) is not
    // counted.
    for (const char c : piece) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    // The last piece may pass 'count' but not 'longest': with longest 5, count 4 and 3 characters
    // so far, a piece of 2 is kept, while one of 3 is dropped and ends the text.
    if (characters > longest) break;
    text += piece;
  }
  return text;
}

std::string RandomDraws::HexBytes(int longest) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (int i = Number(0, longest); i > 0; --i) {
    const int byte = Number(0, 255);
    // 175 gives "AF": 175 >> 4 is 10, 175 & 15 is 15.
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

std::string RandomDraws::FloatingPoint(bool single, bool shortForm) {
  char text[64];
  if (single) {
    float value;
    do {
      // Drawing the bits rather than the value spreads the exponents evenly; patterns that are not
      // normal numbers are drawn again.
      const std::uint32_t bits = static_cast<std::uint32_t>(random_());
      std::memcpy(&value, &bits, sizeof value);
    } while (!std::isnormal(value));
    std::snprintf(text, sizeof text, shortForm ? "%.6g" : "%.9g", static_cast<double>(value));
  } else {
    double value;
    do {
      const std::uint64_t bits = random_();
      std::memcpy(&value, &bits, sizeof value);
    } while (!std::isnormal(value));
    std::snprintf(text, sizeof text, shortForm ? "%.6g" : "%.17g", value);
  }
  return text;
}

int RunRandomScenarios(const std::function<void(std::uint64_t seed)>& scenario) {
  const char* secondsText = std::getenv("QEX_RANDOM_SECONDS");
  const char* seedText = std::getenv("QEX_RANDOM_SEED");
  const auto budget = std::chrono::seconds(secondsText != nullptr ? std::atoi(secondsText) : 3);
  std::mt19937_64 seeds(seedText != nullptr ? std::strtoull(seedText, nullptr, 10) : std::random_device()());
  const auto start = std::chrono::steady_clock::now();
  int scenarios = 0;
  for (bool first = true; first || std::chrono::steady_clock::now() - start < budget; first = false) {
    // The given seed goes to the first scenario unchanged, so a replay needs only that one; with
    // QEX_RANDOM_SECONDS=0 nothing else runs.
    const std::uint64_t seed = first && seedText != nullptr ? std::strtoull(seedText, nullptr, 10) : seeds();
    scenario(seed);
    ++scenarios;
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "replay with QEX_RANDOM_SEED=" << seed;
      break;
    }
  }
  ::testing::Test::RecordProperty("scenarios", scenarios);
  return scenarios;
}

}  // namespace qex::test
