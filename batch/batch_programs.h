// What QEXBM01 and QEXBM02 are, as their --help and --version tell it.
#pragma once

#include "framework/run/parameter_table.h"
#include "framework/run/program_info.h"

namespace qex {

inline constexpr const char* kBatchControlSection = "QEXBM01 and QEXBM02: batch control";

inline constexpr ProgramInfo kBatchOpenProgram{
    "QEXBM01", kQexbm01,
    "Opens the next numbered batch in the batch control table, refusing while a batch is still open.",
    kBatchControlSection};

inline constexpr ProgramInfo kBatchCloseProgram{"QEXBM02", kQexbm02,
                                                "Closes the open batch of the batch control table.",
                                                kBatchControlSection};

}  // namespace qex
