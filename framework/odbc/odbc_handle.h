// Move-only owner of one ODBC handle; freeing it is never forgotten.
#pragma once

namespace qex {

class OdbcHandle {
 public:
  OdbcHandle() = default;
  OdbcHandle(short type, void* handle) : type_(type), handle_(handle) {}
  ~OdbcHandle() { Free(); }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  OdbcHandle(OdbcHandle&& other) noexcept : type_(other.type_), handle_(other.handle_) { other.handle_ = nullptr; }
  OdbcHandle& operator=(OdbcHandle&& other) noexcept;

  // Allocates a handle of 'type' under 'parent' (null for an environment),
  // replacing (and freeing) any handle held. Returns the ODBC return code.
  short Allocate(short type, void* parent);
  // Frees the handle if one is held; returns the ODBC return code (0 when none).
  short Free();

  void* get() const { return handle_; }
  short type() const { return type_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  short type_ = 0;
  void* handle_ = nullptr;
};

// Return code 0 (success) or 1 (success with information).
inline bool OdbcSucceeded(short returnCode) { return returnCode == 0 || returnCode == 1; }

}  // namespace qex
