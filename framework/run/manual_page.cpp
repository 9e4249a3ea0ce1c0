/*
 * Builds a program's manual page as one roff string, section by section in the order it is
 * printed. Free text passes through Roff() before it is joined to the markup, so that its
 * backslashes print as themselves while those of the markup still act. The parameter section comes
 * from the shared parameter table, filtered by the program's bit.
 */
#include "framework/run/manual_page.h"

#include "framework/run/parameter_table.h"
#include "qex_version.h"

namespace qex {
namespace {

// Text as roff prints it: a backslash is roff's escape, and a line that
// starts with a dot or an apostrophe would be read as a request.
std::string Roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  // The zero-width "\&" goes in after the loop, or its own backslash would be escaped. Just the
  // start of the text is guarded, not lines that begin further inside it.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string Capitalised(std::string text) {
  // Changes ASCII letters only, whatever the locale; text that starts with anything else stays as
  // it is.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

std::string WithoutFinalStop(std::string_view text) {
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  return std::string(text);
}

// The option words with a place to break the line after each bar, for a
// list longer than the page is wide.
std::string WordsForm(const ParameterDef& def) {
  std::string form;
  // Roff() runs first so that the break marks added here are not escaped: "a|b" becomes "a|\:b".
  for (const char c : Roff(ValueForm(def))) {
    form += c;
    if (c == '|') form += "\\:";
  }
  return form;
}

std::string ParameterItem(const ParameterDef& def) {
  // Capitalised() has to run before Roff(), which may put "\&" in front of the first letter.
  return ".TP\n\\fB" + Roff(def.name) + "\\fR=\\fI" + WordsForm(def) + "\\fR\n" + Roff(Capitalised(def.meaning)) +
         "\n.br\nDefault: " + Roff(def.defaultText) + ". At most " + std::to_string(def.width) + " characters.\n";
}

std::string FileItem(const std::string& path, const std::string& what) {
  return ".TP\n.I " + Roff(path) + "\n" + Roff(what) + "\n";
}

}  // namespace

std::string ManualPage(const ProgramInfo& program, const ManualPlaces& places, std::string_view note) {
  const std::string name = program.name;
  std::string page = ".TH " + name + " 1 \"\" \"Warehouse batch toolkit " + kToolkitVersion +
                     "\" \"Warehouse batch toolkit\"\n";
  // Names stay whole: no hyphenation, lines ragged on the right.
  page += ".nh\n.ad l\n";
  // The NAME section holds the name, "\-" and a short description on one line, the form that
  // whatis indexes read.
  page += ".SH NAME\n" + name + " \\- " + Roff(WithoutFinalStop(program.summary)) + "\n";
  page += ".SH SYNOPSIS\n.B " + name + "\n\\fIName\\fR=\\fIvalue\\fR ...\n.br\n.B " + name +
          "\n\\-\\-help | \\-h | \\-?\n.br\n.B " + name + "\n\\-\\-version\n";
  page += ".SH DESCRIPTION\n" + Roff(program.summary) + "\n";
  if (!note.empty()) page += ".PP\n" + Roff(note) + "\n";
  page += ".SH PARAMETERS\n" + Roff(Capitalised(kParameterNameRules)) + ".\n";
  std::size_t count = 0;
  const ParameterDef* defs = ParameterTable(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Each program has its own bit in 'readers', so a parameter shared by several programs appears
    // on the page of each.
    if ((defs[i].readers & program.bit) != 0) page += ParameterItem(defs[i]);
  }
  page += ".SH EXIT STATUS\n.TP\n.B 0\n" + Roff(Capitalised(kExitSuccess)) + ".\n.TP\n.B 1\n" +
          Roff(Capitalised(kExitFailure)) + ".\n";
  page += ".SH FILES\n";
  page += FileItem(places.docDir + "/README.md",
                   "The guide to the toolkit; this program in its section \"" + std::string(program.readmeSection) +
                       "\".");
  page += FileItem(places.docDir + "/docs/messages.md",
                   "Every message a program writes, by its number, with what happened and what to do; the other "
                   "pages of the guide stand beside it.");
  page += FileItem(places.sqlDir,
                   "The scripts that create the tables the programs write: log_tables.sql (dw_message_table, "
                   "dw_audit_table), batch_tables.sql (dw_batch_control) and ddlgen_tables.sql (the DDL "
                   "generators' metadata tables), in one folder per database.");
  page += ".SH SEE ALSO\n";
  std::string others;
  for (const ProgramInfo* other : places.toolkit) {
    // 'name' is a std::string, so this compares the characters and not two pointers.
    if (other->name == name) continue;
    // The comma ends the previous entry's line, directly after its "(1)", and the line break lets
    // the next .BR start a line, as a request must.
    if (!others.empty()) others += ",\n";
    others += ".BR " + std::string(other->name) + " (1)";
  }
  page += others + "\n";
  return page;
}

}  // namespace qex
