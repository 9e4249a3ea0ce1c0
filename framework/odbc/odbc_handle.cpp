/*
 * Allocates, moves and frees one ODBC handle; a handle already held is freed before another takes
 * its place.
 */
#include "framework/odbc/odbc_handle.h"

#include <sql.h>

namespace qex {

OdbcHandle& OdbcHandle::operator=(OdbcHandle&& other) noexcept {
  if (this != &other) {
    Free();
    type_ = other.type_;
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

short OdbcHandle::Allocate(short type, void* parent) {
  Free();
  SQLHANDLE allocated = SQL_NULL_HANDLE;
  const SQLRETURN rc = SQLAllocHandle(type, parent == nullptr ? SQL_NULL_HANDLE : parent, &allocated);
  type_ = type;
  handle_ = SQL_SUCCEEDED(rc) ? allocated : nullptr;
  return rc;
}

short OdbcHandle::Free() {
  if (handle_ == nullptr) return SQL_SUCCESS;
  const SQLRETURN rc = SQLFreeHandle(type_, handle_);
  // Cleared whatever the return code, so that a second Free, such as the destructor's, does
  // nothing.
  handle_ = nullptr;
  return rc;
}

}  // namespace qex
