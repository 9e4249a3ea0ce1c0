#include "random_scenarios.h"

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
  if (Chance(20)) return std::to_string(Chance(50) ? low : high);
  return std::to_string(std::uniform_int_distribution<std::int64_t>(low, high)(random_));
}

std::string RandomDraws::FloatingPoint(bool single, bool shortForm) {
  char text[64];
  if (single) {
    float value;
    do {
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
