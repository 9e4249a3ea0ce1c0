// What a program is, for its --help and --version answers and for the
// parameters it reads (parameter_table.h). Each program gives its own to
// its ProgramRun.
#pragma once

#include <string>
#include <string_view>

namespace qex {

struct ParameterDef;

// What the --help text and the manual page both say.
inline constexpr const char* kParameterNameRules =
    "names and option words ignore letter case; a name another program reads is ignored, a name no program "
    "knows and a word no option has are refused";
inline constexpr const char* kExitSuccess = "every step succeeded (and after --help or --version)";
inline constexpr const char* kExitFailure = "a step failed or the command line was refused";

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
// The text a parameter takes, as --help and the manual page show it: its
// option words ("Yes|No"), or SECONDS, NUMBER or TEXT.
std::string ValueForm(const ParameterDef& def);
// --version: the program's name and the toolkit's version.
std::string VersionText(std::string_view programName);

}  // namespace qex
