// What QEXU001 is, as its --help and --version tell it.
#pragma once

#include "framework/run/parameter_table.h"
#include "framework/run/program_info.h"

namespace qex {

inline constexpr ProgramInfo kMoverProgram{
    "QEXU001", kQexu001,
    "Moves table data: unloads a table into a delimited work file, loads a work file into a table under "
    "one of four insert/update policies, or both in one run (Transfer), also between two databases.",
    "QEXU001: table data mover"};

}  // namespace qex
