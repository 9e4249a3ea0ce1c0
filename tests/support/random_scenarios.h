// The randomised tests' draws, and the loop that runs their scenarios: a
// table of cases only finds what its author thought of.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qex::test {

// Draws from one seed, so that a seed gives its scenario again.
class RandomDraws {
 public:
  explicit RandomDraws(std::uint64_t seed) : random_(seed) {}

  int Number(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
  bool Chance(int percent) { return Number(1, 100) <= percent; }
  template <class T>
  T Pick(const std::vector<T>& choices) {
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
  }
  std::uint64_t Bits() { return random_(); }
  // 'count' decimal digits.
  std::string Digits(int count);
  // A whole number within the range, one of its ends one time in five.
  std::string Integer(std::int64_t low, std::int64_t high);
  // A decimal number of up to 'wholeDigits' digits before the point (one
  // at least, any of them zeros) and, seven times in ten, up to
  // 'fractionDigits' after it; negative three times in ten.
  std::string Decimal(int wholeDigits, int fractionDigits);
  // A day "YYYY-MM-DD" of the years given (the 28th at the latest), one
  // time in ten the first or last of them, 1970 or 2000.
  std::string Day(int firstYear, int lastYear);
  // A time of day "HH:MM:SS", seven times in ten with a fraction of one to
  // six digits.
  std::string TimeOfDay();
  // A text of pieces drawn from 'pieces', up to 'longest' characters
  // (UTF-8 characters, not bytes).
  std::string Text(const std::vector<std::string>& pieces, int longest);
  // Up to 'longest' random bytes as upper-case hexadecimal text.
  std::string HexBytes(int longest);
  // A normal (neither zero, subnormal, infinite nor NaN) single- or
  // double-precision number of any exponent, in the digits that give it
  // exactly (9 or 17); 'shortForm' gives six digits instead.
  std::string FloatingPoint(bool single, bool shortForm = false);

  std::mt19937_64& engine() { return random_; }

 private:
  std::mt19937_64 random_;
};

// Runs 'scenario' for one seed after another for QEX_RANDOM_SECONDS (3 by
// default), the seed QEX_RANDOM_SEED first where it is given; stops at the
// first scenario that fails, naming its seed for a replay. Gives the
// number of scenarios run.
int RunRandomScenarios(const std::function<void(std::uint64_t seed)>& scenario);

}  // namespace qex::test
