/*
 * Compiles the advice list into a table and checks it against the message catalogue in both
 * directions by message number. Both tables are searched from start to end, so neither needs to be
 * sorted.
 */
#include "docgen/message_advice.h"

#include <cstring>

#include "framework/run/message_catalogue.h"

namespace qex {

// The macro turns the number into text, so each entry's key can be compared with the catalogue's
// numbers as a string.
const MessageAdvice kAllAdvice[] = {
#define QEX_ADVICE(number, advice) {#number, advice},
#include "framework/run/catalogue/advice.inc"
#undef QEX_ADVICE
};
const std::size_t kAllAdviceCount = sizeof(kAllAdvice) / sizeof(kAllAdvice[0]);

const char* AdviceFor(const std::string& number) {
  for (std::size_t i = 0; i < kAllAdviceCount; ++i) {
    // Compares contents, not pointers; the first entry wins if a number appears twice.
    if (number == kAllAdvice[i].number) return kAllAdvice[i].advice;
  }
  return nullptr;
}

std::vector<std::string> MessagesWithoutAdvice() {
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < kAllMessageCount; ++i) {
    if (AdviceFor(kAllMessages[i].number) == nullptr) missing.emplace_back(kAllMessages[i].number);
  }
  return missing;
}

std::vector<std::string> AdviceWithoutMessage() {
  std::vector<std::string> stale;
  for (std::size_t i = 0; i < kAllAdviceCount; ++i) {
    bool found = false;
    for (std::size_t m = 0; m < kAllMessageCount && !found; ++m) {
      found = std::strcmp(kAllMessages[m].number, kAllAdvice[i].number) == 0;
    }
    if (!found) stale.emplace_back(kAllAdvice[i].number);
  }
  return stale;
}

}  // namespace qex
