// What a program is, for its --help and --version answers and for the
// parameters it reads (parameter_table.h). Each program gives its own to
// its ProgramRun.
#pragma once

#include <string>
#include <string_view>

namespace qex {

struct ProgramInfo {
  const char* name;
  unsigned bit;               // its ProgramBit
  const char* summary;        // one sentence on what it does
  const char* readmeSection;  // the README section to read
};

// --help: usage, what the program does, each parameter it reads with its
// default and option words (from the parameter table), the exit statuses and
// the README section; 'note' adds a paragraph of the program's own.
std::string UsageText(const ProgramInfo& program, std::string_view note = {});
// --version: the program's name and the toolkit's version.
std::string VersionText(std::string_view programName);

}  // namespace qex
