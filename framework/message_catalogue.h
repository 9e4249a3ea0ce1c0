// Every message of the system: number, severity and fixed text. A job
// function picks one and appends the value it quotes.
#pragma once

#include <cstddef>

namespace qex {

struct MessageDef {
  const char* number;
  const char* severity;
  const char* text;
};

namespace msg {
#define QEX_MESSAGE(number, severity, text) inline constexpr MessageDef number{#number, #severity, text};
#include "catalogue/framework.inc"
#include "catalogue/batch.inc"
#include "catalogue/mover.inc"
#include "catalogue/sqlrun.inc"
#include "catalogue/ddlgen.inc"
#undef QEX_MESSAGE
}  // namespace msg

// All messages, for tests that check the catalogue as a whole.
extern const MessageDef kAllMessages[];
extern const std::size_t kAllMessageCount;

}  // namespace qex
