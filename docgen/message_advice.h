// What an operator does on each message: the catalogue's second half, kept
// apart (framework/run/catalogue/advice.inc) so that the programs carry
// only the messages and the documentation the advice.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qex {

struct MessageAdvice {
  const char* number;
  const char* advice;
};

extern const MessageAdvice kAllAdvice[];
extern const std::size_t kAllAdviceCount;

// The advice for a message number, or null.
const char* AdviceFor(const std::string& number);
// Catalogue messages without advice, and advice for no catalogue message.
std::vector<std::string> MessagesWithoutAdvice();
std::vector<std::string> AdviceWithoutMessage();

}  // namespace qex
