// The run parameters as data: for each named parameter its width, field,
// default, option words, meaning and the programs that read it. The parser,
// the trace echo and every program's --help text are made from this one
// table, so that what a program shows cannot drift from what it takes.
// Shared by every program: its help texts say which program reads what.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "framework/run/message_catalogue.h"
#include "framework/run/run_parameters.h"

namespace qex {

// The programs, as bits of a parameter's readers.
enum ProgramBit : unsigned {
  kQexu001 = 1u << 0,
  kQexu002 = 1u << 1,
  kQexu003 = 1u << 2,
  kQexu004 = 1u << 3,
  kQexbm01 = 1u << 4,
  kQexbm02 = 1u << 5,
};
inline constexpr unsigned kEveryProgram = kQexu001 | kQexu002 | kQexu003 | kQexu004 | kQexbm01 | kQexbm02;

// An option word and the code it gives.
struct OptionWord {
  const char* word;
  int code;
};

// The words one parameter recognises; an array of them, seen whole.
struct OptionWords {
  const OptionWord* first = nullptr;
  std::size_t count = 0;
  const OptionWord* begin() const { return first; }
  const OptionWord* end() const { return first + count; }
};

// The code of the word (letter case ignored), or 'initial' for any other text.
int CodeOf(std::string_view text, OptionWords words, int initial);

struct ParameterDef {
  const char* name;
  unsigned readers;  // ProgramBit values of the programs that read it
  std::size_t width;
  std::string RunParameters::*field;
  const char* meaning;      // one line for the help text
  const char* defaultText;  // the default as the help shows it
  const char* defaultFrom;  // the parameter whose value it takes when not given, or null
  OptionWords words;        // the words it recognises; none for a free text
  const char* codeName;     // the derived code, as the trace echo names it, or null
  int RunParameters::*code;
  bool connectionString;  // shown masked
  // A text that must be a whole number of seconds (WholeSeconds), refused at
  // the start with this message otherwise; null for other texts.
  const MessageDef* refusal;
  // Where the parser records that its text is none (with 'refusal').
  bool RunParameters::*refused;
};

// The named parameters, in the order the parser matches them. The ten
// QEXF0nnFileName parameters, which no program reads, are not among them.
const ParameterDef* ParameterTable(std::size_t& count);
// The parameter of that name (letter case ignored), or null.
const ParameterDef* FindParameter(std::string_view name);
// The ten QEXF0nnFileName parameters' names, QEXF001FileName first.
std::vector<std::string> FileParameterNames();
// The known name nearest to a name none has, where one is near enough to
// be what was meant (a few edits, more for longer names); empty otherwise.
std::string NearestArgumentName(std::string_view name);
// The parameter whose derived code has that name ("ws_TargetDataBase"), or null.
const ParameterDef* FindParameterByCode(std::string_view codeName);

// Word lists the derivation of the codes uses.
extern const OptionWords kInsertUpdateWords;
extern const OptionWords kDataMovementWords;
extern const OptionWords kDatabaseKindWords;
extern const OptionWords kMessageOutputWords;
extern const OptionWords kYesNoWords;
extern const OptionWords kBulkPathWords;

}  // namespace qex
