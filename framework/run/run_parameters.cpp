#include "framework/run/run_parameters.h"

#include <algorithm>
#include <climits>

#include "framework/text/blanks.h"
#include "framework/text/compare_no_case.h"
#include "framework/text/leading_text.h"
#include "framework/run/mask_connection_string.h"
#include "framework/run/parameter_table.h"
#include "framework/text/text_widths.h"
#include "framework/text/whole_number.h"

namespace qex {
namespace {

// Returns the field a name selects (with its width and the programs that
// read it), or null.
std::string* FindField(RunParameters& p, const std::string& name, std::size_t& width, unsigned& readers) {
  if (const ParameterDef* def = FindParameter(name)) {
    width = def->width;
    readers = def->readers;
    return &(p.*def->field);
  }
  const std::vector<std::string> files = FileParameterNames();
  for (std::size_t i = 0; i < p.QEXFFileNames.size() && i < files.size(); ++i) {
    if (EqualsNoCase(name, files[i])) {
      width = kFileNameWidth;
      readers = 0;  // accepted and kept, read by no program
      return &p.QEXFFileNames[i];
    }
  }
  return nullptr;
}

bool IsNotSet(const std::string& value) { return EqualsNoCase(value, kNotSet); }

// An argument as the start message shows it. Its value is masked as a
// connection string of its own, so that a value beginning with "PWD=" is
// hidden too; the whole argument is masked as well, for a bare "PWD=x".
std::string MaskArgument(const std::string& argument) {
  const std::size_t equals = argument.find('=');
  if (equals == std::string::npos) return MaskConnectionString(argument);
  return MaskConnectionString(argument.substr(0, equals + 1) + MaskConnectionString(argument.substr(equals + 1)));
}

// CommitInterval's records per transaction: "Not Set" just so, or a number
// with an optional sign, below 1 taken as 1; none for any other text.
std::optional<int> CommitIntervalRecords(const std::string& text) {
  if (text == kNotSet) return 1;
  const std::optional<long long> records = ReadWholeNumber(text, kSignedDigits);
  if (!records) return std::nullopt;
  return static_cast<int>(std::clamp<long long>(*records, 1, INT_MAX));
}

}  // namespace

bool NotGiven(const std::string& value) { return IsNotSet(value) || IsBlank(value); }

TableNaming NamingOf(int databaseKind) {
  switch (databaseKind) {
    case kMsAccess:
      return TableNaming::kTableAlone;
    case kOracle8:
    case kOracle9:
      return TableNaming::kSchemaTable;
    default:
      return TableNaming::kCatalogSchemaTable;
  }
}

std::optional<int> WholeSeconds(const std::string& text) {
  if (IsNotSet(text)) return 0;
  const std::optional<long long> seconds = ReadWholeNumber(text, kDigitsOnly);
  if (!seconds || *seconds > kMaxQueryTimeoutSeconds) return std::nullopt;
  return static_cast<int>(*seconds);
}

std::optional<ArgumentRefusal> ParseRunParameters(const std::vector<std::string>& arguments,
                                                  RunParameters& p, unsigned program) {
  p = RunParameters{};
  if (arguments.size() > kMaxArguments) {
    return ArgumentRefusal{"QEXS0202", std::to_string(arguments.size()) + " arguments given; at most " +
                                           std::to_string(kMaxArguments) + " are accepted."};
  }

  std::vector<std::pair<std::string, std::string>> table;
  std::string submitted = "::";
  std::size_t position = 0;
  for (const std::string& argument : arguments) {
    ++position;
    submitted += MaskArgument(argument);
    submitted += "::";
    const std::size_t equals = argument.find('=');
    std::string name = equals == std::string::npos ? argument : argument.substr(0, equals);
    std::string value = equals == std::string::npos ? argument : argument.substr(equals + 1);
    if (name.size() > kArgumentNameWidth) {
      // The name is not quoted: a mistyped argument may be a connection string.
      return ArgumentRefusal{"QEXS0201", "argument " + std::to_string(position) + " (" +
                                             std::to_string(name.size()) + " characters; at most " +
                                             std::to_string(kArgumentNameWidth) + ")"};
    }
    table.emplace_back(std::move(name), std::move(value));
  }
  // A report only: cut to fit rather than refuse.
  submitted.resize(LeadingText(submitted, kSubmittedParametersWidth).size());
  p.SubmittedParameters = std::move(submitted);

  for (const auto& [name, value] : table) {
    std::size_t width = 0;
    unsigned readers = 0;
    std::string* field = FindField(p, name, width, readers);
    // A name no program knows is a typo whose parameter would silently keep
    // its default. Only the name is quoted: the value may be a secret.
    if (field == nullptr) {
      const std::string nearest = NearestArgumentName(name);
      return ArgumentRefusal{"QEXS0300", name + (nearest.empty() ? " (no known name is near it)"
                                                                 : " (the nearest known name: " + nearest + ")")};
    }
    if (value.size() > width) {
      return ArgumentRefusal{"QEXS0200", name + " (" + std::to_string(value.size()) +
                                             " characters; at most " + std::to_string(width) + ")"};
    }
    // A parameter the program does not read is ignored, as an unknown name.
    if (program == ~0u || (readers & program) != 0) *field = value;
  }

  // Defaults taken from the input side: connection string, catalog, schema, table.
  std::size_t count = 0;
  const ParameterDef* defs = ParameterTable(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (defs[i].defaultFrom == nullptr) continue;
    const std::string& from = p.*(FindParameter(defs[i].defaultFrom)->field);
    std::string& to = p.*(defs[i].field);
    if (!IsNotSet(from) && IsNotSet(to)) to = from;
  }

  // An option's value must be one of its words: another would silently run
  // as its default. Empty (or blank) is no value.
  for (std::size_t i = 0; i < count; ++i) {
    const ParameterDef& def = defs[i];
    if (def.words.count == 0 || (program != ~0u && (def.readers & program) == 0)) continue;
    std::string& value = p.*(def.field);
    if (IsNotSet(value)) continue;
    if (IsBlank(value)) {
      value.clear();
      continue;
    }
    const bool known = std::any_of(def.words.begin(), def.words.end(),
                                   [&value](const OptionWord& word) { return EqualsNoCase(value, word.word); });
    if (known) continue;
    std::string words;
    for (const OptionWord& word : def.words) words += (words.empty() ? "" : ", ") + std::string(word.word);
    return ArgumentRefusal{"QEXS0301", std::string(def.name) + "=" + value + " (its words: " + words + ")"};
  }

  if (IsNotSet(p.InsertUpdateOption)) p.InsertUpdateOption = "InsertOnly";
  p.ws_InsertUpdateOption = CodeOf(p.InsertUpdateOption, kInsertUpdateWords, 1);
  if (IsNotSet(p.DataMovementOption)) p.DataMovementOption = "Transfer";
  p.ws_DataMovementOption = CodeOf(p.DataMovementOption, kDataMovementWords, 1);
  p.ws_DebugLevel = IsNotSet(p.DebugLevel) ? 0 : LeadingInteger(p.DebugLevel);
  p.ws_LoadFactTable = CodeOf(p.LoadFactTable, kYesNoWords, 0);
  p.ws_SourceDataBase = CodeOf(p.SourceDatabase, kDatabaseKindWords, kSqlServer2000);
  p.ws_TargetDataBase = CodeOf(p.TargetDatabase, kDatabaseKindWords, kSqlServer2000);
  p.ws_ErrorMessageOutput = CodeOf(p.ErrorMessageOutput, kMessageOutputWords, kConsoleOutput);
  p.ws_Audit = CodeOf(p.Audit, kYesNoWords, 0);
  const std::optional<int> commitInterval = CommitIntervalRecords(p.CommitInterval);
  p.ws_CommitInterval = commitInterval.value_or(1);
  p.commitIntervalRefused = !commitInterval;
  for (std::size_t i = 0; i < count; ++i) {
    if (defs[i].refused == nullptr) continue;
    const std::optional<int> seconds = WholeSeconds(p.*(defs[i].field));
    p.*(defs[i].code) = seconds.value_or(0);
    p.*(defs[i].refused) = !seconds;
  }
  p.ws_Progress = CodeOf(p.Progress, kYesNoWords, 1);
  p.ws_BulkPathOdbc = CodeOf(p.BulkPath, kBulkPathWords, 0);
  return std::nullopt;
}

}  // namespace qex
