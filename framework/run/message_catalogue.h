// Every message of the system: number, severity and fixed text. A job
// function picks one and appends the value it quotes.
// Shared by every program, a file of entries each: numbers are unique toolkit-wide.
#pragma once

#include <cstddef>

#include "framework/odbc/toolkit_diagnostics.h"

namespace qex {

struct MessageDef {
  const char* number;
  const char* severity;
  const char* text;
};

namespace msg {
#define QEX_MESSAGE(number, severity, text) inline constexpr MessageDef number{#number, #severity, text};
#include "framework/run/catalogue/framework.inc"
#include "framework/run/catalogue/batch.inc"
#include "framework/run/catalogue/mover.inc"
#include "framework/run/catalogue/sqlrun.inc"
#include "framework/run/catalogue/ddlgen.inc"
#undef QEX_MESSAGE
}  // namespace msg

// All messages, for tests that check the catalogue as a whole.
extern const MessageDef kAllMessages[];
extern const std::size_t kAllMessageCount;

}  // namespace qex
