/*
 * Composes the help and version texts from the program's description and the parameter table.
 * UsageText picks the rows whose readers include the program's bit and has ParameterEntry lay out
 * each one, with ValueForm naming the kind of value. The functions only return strings; writing
 * them out is left to the caller.
 */
#include "framework/run/program_info.h"

#include "framework/run/parameter_table.h"
#include "qex_version.h"

namespace qex {
namespace {

constexpr const char* kToolkitName = "Warehouse batch toolkit";
constexpr std::size_t kTextWidth = 79;
constexpr const char* kIndent = "      ";

// The words of 'text' in lines of at most kTextWidth characters, each
// after 'indent'.
std::string Wrapped(std::string_view text, std::string_view indent) {
  std::string out;
  std::string line(indent);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // The indent counts towards the width, so an entry indented by 6 has 73 characters for its
    // words. A line longer than the indent already holds a word; without that test, a word too
    // long for any line would first put out an empty one. Such a word gets a line to itself and
    // runs over.
    if (line.size() > indent.size() && line.size() + 1 + word.size() > kTextWidth) {
      out += line + "\n";
      line = std::string(indent);
    }
    if (line.size() > indent.size()) line += ' ';
    line += word;
    at = end + 1;
  }
  if (line.size() > indent.size()) out += line + "\n";
  return out;
}

std::string ParameterEntry(const ParameterDef& def) {
  std::string entry = "  " + std::string(def.name) + "=" + ValueForm(def) + "\n";
  entry += Wrapped(def.meaning, kIndent);
  entry += Wrapped("Default: " + std::string(def.defaultText) + ". At most " + std::to_string(def.width) +
                       " characters.",
                   kIndent);
  return entry;
}

}  // namespace

std::string ValueForm(const ParameterDef& def) {
  // Tested first, because a row with a refusal may have a code as well and would otherwise show as
  // NUMBER: QueryTimeout gives SECONDS, DebugLevel NUMBER, and MaxErrors, which has no code field,
  // TEXT.
  if (def.refusal != nullptr) return "SECONDS";
  if (def.words.count == 0) return def.code != nullptr ? "NUMBER" : "TEXT";
  std::string form;
  for (const OptionWord& word : def.words) {
    if (!form.empty()) form += '|';
    form += word.word;
  }
  return form;
}

std::string UsageText(const ProgramInfo& program, std::string_view note) {
  const std::string name = program.name;
  std::string text = "Usage: " + name + " Name=value ...\n";
  text += "       " + name + " --help | -h | -?     this text\n";
  text += "       " + name + " --version            the program's version\n\n";
  text += Wrapped(program.summary, "");
  if (!note.empty()) text += "\n" + Wrapped(note, "");
  text += "\n" +
          Wrapped(std::string("Parameters (") + kParameterNameRules + "):", "");
  std::size_t count = 0;
  const ParameterDef* defs = ParameterTable(count);
  for (std::size_t i = 0; i < count; ++i) {
    if ((defs[i].readers & program.bit) != 0) text += ParameterEntry(defs[i]);
  }
  text += "\n" +
          Wrapped(std::string("Exit status: 0 when ") + kExitSuccess + "; 1 when " + kExitFailure + ".", "");
  text += "\n" +
          Wrapped("More in the README (installed in share/doc/qex-warehouse-toolkit), section \"" +
                      std::string(program.readmeSection) + "\".",
                  "");
  return text;
}

std::string VersionText(std::string_view programName) {
  return std::string(programName) + " (" + kToolkitName + ") " + kToolkitVersion + "\n";
}

}  // namespace qex
