// A program's manual page (section 1, in roff), made from the same program
// facts and parameter table as its --help text, so that the two cannot drift.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/run/program_info.h"

namespace qex {

// What a page points to beyond the program itself.
struct ManualPlaces {
  std::string docDir;                       // the installed README.md and docs/*.md
  std::string sqlDir;                       // the scripts that create the toolkit's tables
  std::vector<const ProgramInfo*> toolkit;  // every program, for the pages' cross-references
};

// The page: name, synopsis, description ('note' a paragraph of the
// program's own), each parameter it reads with its meaning, words, default
// and width, the exit statuses, the files and the other programs.
std::string ManualPage(const ProgramInfo& program, const ManualPlaces& places, std::string_view note = {});

}  // namespace qex
