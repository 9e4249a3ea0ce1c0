/*
 * Builds the Markdown tables of the documentation from the message catalogue and the parameter
 * table, and places them in page text. MessagesTable and ParametersTable make one row per
 * definition, with free text passed through Cell so that it cannot break the table.
 * GeneratedTables ties each builder to its page and marker name. The docgen program runs each
 * builder and hands the result to ReplaceTable, which changes only what stands between the two
 * markers.
 */
#include "docgen/generated_pages.h"

#include <algorithm>

#include "docgen/message_advice.h"
#include "framework/run/message_catalogue.h"
#include "framework/run/parameter_table.h"
#include "framework/text/text_widths.h"

namespace qex {
namespace {

struct ProgramName {
  unsigned bit;
  const char* name;
};
constexpr ProgramName kProgramNames[] = {{kQexu001, "QEXU001"}, {kQexu002, "QEXU002"}, {kQexu003, "QEXU003"},
                                         {kQexu004, "QEXU004"}, {kQexbm01, "QEXBM01"}, {kQexbm02, "QEXBM02"}};

// A text as one table cell: a bar would end the cell, an angle bracket
// open a tag.
std::string Cell(std::string_view text) {
  std::string cell;
  for (const char c : text) {
    if (c == '|') {
      cell += "\\|";
    } else if (c == '<') {
      cell += "&lt;";
    } else {
      cell += c;
    }
  }
  while (!cell.empty() && cell.back() == ' ') cell.pop_back();
  return cell;
}

std::string Row(const std::vector<std::string>& cells) {
  std::string row = "|";
  for (const std::string& cell : cells) row += " " + cell + " |";
  return row + "\n";
}

std::string Header(const std::vector<std::string>& names) {
  // Markdown needs this rule under the names, with one group per column: two names give
  // "|---|---|".
  std::string rule = "|";
  for (std::size_t i = 0; i < names.size(); ++i) rule += "---|";
  return Row(names) + rule + "\n";
}

// Numbers in order of their digits, the I before the S of one number.
bool NumberOrder(const MessageDef* a, const MessageDef* b) {
  // The first four characters are set aside, so QEXI0244 comes before QEXS0244 and both before
  // QEXS0245. The digits are compared as text, which agrees with their numeric order only while
  // all numbers have equally many digits.
  const std::string_view left(a->number), right(b->number);
  if (left.substr(4) != right.substr(4)) return left.substr(4) < right.substr(4);
  return left < right;
}

std::string Readers(unsigned readers) {
  // The programs that do not read the parameter, which lets the loop recognise "all" and "all but
  // one" by a single comparison.
  const unsigned others = kEveryProgram & ~readers;
  std::string names;
  for (const ProgramName& program : kProgramNames) {
    if (others == 0) return "every program";
    // This can return after some names were collected, and they are dropped: if only QEXU003 is
    // missing, QEXU001 and QEXU002 are already in the list when its turn comes.
    if (others == program.bit) return "every program but " + std::string(program.name);
    if ((readers & program.bit) == 0) continue;
    if (!names.empty()) names += ", ";
    names += program.name;
  }
  return names;
}

// The first test that holds decides, so the order of the tests matters: the number or text choice
// is reached only by a definition without a refusal, a connection string or option words.
std::string Values(const ParameterDef& def) {
  if (def.refusal != nullptr) return "seconds, a whole number";
  if (def.connectionString) return "connection string (shown masked)";
  if (def.words.count == 0) return def.code != nullptr ? "a number" : "text";
  std::string words;
  for (const OptionWord& word : def.words) {
    if (!words.empty()) words += ", ";
    words += "`" + std::string(word.word) + "`";
  }
  return words;
}

}  // namespace

std::string MessagesTable() {
  std::vector<const MessageDef*> messages;
  // Only pointers are sorted, so the catalogue itself keeps its order.
  for (std::size_t i = 0; i < kAllMessageCount; ++i) messages.push_back(&kAllMessages[i]);
  std::sort(messages.begin(), messages.end(), NumberOrder);
  std::string table = Header({"Number", "Severity", "Text", "What to do"});
  for (const MessageDef* message : messages) {
    const std::string number = message->number;
    // The row's anchor is the number in small letters: a link to #qexs0244 leads to QEXS0244.
    std::string lower = number;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    const char* advice = AdviceFor(number);
    table += Row({"<a id=\"" + lower + "\"></a>" + number,
                  std::string(message->severity) == "I" ? "information" : "severe", Cell(message->text),
                  Cell(advice != nullptr ? advice : "")});
  }
  return table;
}

std::string ParametersTable() {
  std::string table = Header({"Parameter", "Read by", "Default", "Values", "At most", "Meaning"});
  std::size_t count = 0;
  const ParameterDef* defs = ParameterTable(count);
  for (std::size_t i = 0; i < count; ++i) {
    const ParameterDef& def = defs[i];
    table += Row({"`" + std::string(def.name) + "`", Readers(def.readers), Cell(def.defaultText), Values(def),
                  std::to_string(def.width), Cell(def.meaning)});
  }
  const std::vector<std::string> files = FileParameterNames();
  // One row stands for the whole range of file parameters, named by its first and last; the list
  // must not be empty.
  table += Row({"`" + files.front() + "` ... `" + files.back() + "`", "no program", std::string(kNotSet), "text",
                std::to_string(kFileNameWidth), "accepted and not used, so that job templates that give them run"});
  return table;
}

const std::vector<GeneratedTable>& GeneratedTables() {
  // Each entry holds the builder function, not its text, so a table is built only when the caller
  // invokes it. The list is static, so the returned reference stays valid.
  static const std::vector<GeneratedTable> tables = {{"messages.md", "messages", MessagesTable},
                                                     {"parameters.md", "parameters", ParametersTable}};
  return tables;
}

std::string BeginMarker(std::string_view name) {
  // ReplaceTable looks for this exact text, line end included, so a change of wording here must be
  // made in the pages as well.
  return "<!-- begin of the generated " + std::string(name) +
         " table: edit the code's tables, not this one (docs/internals.md) -->\n";
}

std::string EndMarker(std::string_view name) {
  return "<!-- end of the generated " + std::string(name) + " table -->\n";
}

bool ReplaceTable(std::string& page, std::string_view name, const std::string& table) {
  const std::string begin = BeginMarker(name);
  const std::size_t from = page.find(begin);
  if (from == std::string::npos) return false;
  // The search starts at the begin marker, so an end marker standing earlier in the page is not
  // taken.
  const std::size_t to = page.find(EndMarker(name), from);
  if (to == std::string::npos) return false;
  // Both markers stay in place, so the page can be generated again. With the begin marker at 100,
  // 90 characters long, and the end marker at 500, the 310 characters from 190 on are replaced.
  page.replace(from + begin.size(), to - from - begin.size(), table);
  return true;
}

std::string RegenerateCommand(std::string_view buildDir) {
  return "cmake --build " + std::string(buildDir) + " --target docs";
}

}  // namespace qex
