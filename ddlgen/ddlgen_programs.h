// What QEXU003 and QEXU004 are, as their --help and --version tell it.
#pragma once

#include "framework/run/parameter_table.h"
#include "framework/run/program_info.h"

namespace qex {

inline constexpr const char* kDdlGeneratorsSection = "QEXU003 and QEXU004: DDL generators";

// kQexu003 is the program's own bit, the one the documentation's parameter table tests in each
// parameter's readers mask.
inline constexpr ProgramInfo kFilegroupDdlProgram{
    "QEXU003", kQexu003,
    "Writes a table script and a view script for every table selected in dw_ddl_gen_table, with storage "
    "clauses on filegroups.",
    kDdlGeneratorsSection};

// Its bit differs from that of QEXU003, so a parameter can be read by one generator and not by the
// other.
inline constexpr ProgramInfo kTablespaceDdlProgram{
    "QEXU004", kQexu004,
    "Writes a table script and a view script for every table selected in dw_ddl_gen_table, with tablespace "
    "storage clauses, connected through the installation's connection profile.",
    kDdlGeneratorsSection};

}  // namespace qex
