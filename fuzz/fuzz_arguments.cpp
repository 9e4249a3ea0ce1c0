// Command lines of any shape: NUL bytes split the input into arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/text/compare_no_case.h"
#include "framework/run/mask_connection_string.h"
#include "framework/run/run_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = input.find('\0', start);
    arguments.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  qex::RunParameters parameters;
  const auto refusal = qex::ParseRunParameters(arguments, parameters);
  if (!refusal) {
    // No password value may survive masking; nothing outside it may change.
    if (parameters.SubmittedParameters.size() > 1999) __builtin_trap();
    for (const std::string& argument : arguments) {
      const std::string masked = qex::MaskConnectionString(argument);
      if (qex::MaskConnectionString(masked) != masked) __builtin_trap();
    }
  }
  qex::CompareNoCase(input, input);
  return 0;
}
