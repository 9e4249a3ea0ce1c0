// libpq, PostgreSQL's client library, loaded when the first libpq session
// connects rather than linked into every program: a program that never
// opens one (most runs, and every run on another database) does not map
// it and the TLS, Kerberos and LDAP libraries it brings, nor bind them at
// its start. The functions keep the types of libpq-fe.h's declarations.
#pragma once

#include <libpq-fe.h>

#include <string>

#include "framework/text/shared_library.h"

namespace qex {

// The libpq functions the toolkit calls.
#define QEX_LIBPQ_FUNCTIONS(X)                                                                                   \
  X(PQconnectdbParams) X(PQfinish) X(PQstatus) X(PQerrorMessage) X(PQsetnonblocking) X(PQsetClientEncoding)    \
  X(PQsocket) X(PQflush) X(PQconsumeInput) X(PQisBusy) X(PQgetResult) X(PQclear) X(PQresultStatus)             \
  X(PQresultErrorField) X(PQresultErrorMessage) X(PQntuples) X(PQnfields) X(PQgetvalue) X(PQftype)             \
  X(PQcmdTuples) X(PQtransactionStatus) X(PQsendQuery) X(PQsendQueryParams) X(PQsendPrepare)                   \
  X(PQsendDescribePrepared) X(PQputCopyData) X(PQputCopyEnd) X(PQgetCopyData) X(PQfreemem) X(PQconninfoParse) \
  X(PQconninfoFree) X(PQgetCancel) X(PQcancel) X(PQfreeCancel)

struct LibpqFunctions {
#define QEX_LIBPQ_POINTER(name) decltype(&::name) name = nullptr;
  QEX_LIBPQ_FUNCTIONS(QEX_LIBPQ_POINTER)
#undef QEX_LIBPQ_POINTER
};

// Loads libpq once per process (the first caller loads it, any other
// waits): true when it and every function were found, else false with
// the reason, the same at every call.
bool LoadLibpq(std::string& why);
// libpq's functions; only after LoadLibpq succeeded.
const LibpqFunctions& Libpq();

}  // namespace qex
