// libpq loaded at run time: the library and every function the sessions
// call, and the linker's reason where a library or a function is missing.
#include "mover/postgres/libpq_library.h"

#include <gtest/gtest.h>

#include <string>

namespace qex {
namespace {

TEST(LibpqLibrary, LoadsOnceWithEveryFunction) {
  std::string why;
  ASSERT_TRUE(LoadLibpq(why)) << why;
  EXPECT_EQ(why, "");
  ASSERT_TRUE(LoadLibpq(why)) << why;
  const LibpqFunctions& libpq = Libpq();
#define QEX_EXPECT_BOUND(name) EXPECT_NE(libpq.name, nullptr) << #name;
  QEX_LIBPQ_FUNCTIONS(QEX_EXPECT_BOUND)
#undef QEX_EXPECT_BOUND
  // The functions work without a server.
  char* error = nullptr;
  PQconninfoOption* options = libpq.PQconninfoParse("port=5433", &error);
  ASSERT_NE(options, nullptr);
  libpq.PQconninfoFree(options);
}

TEST(SharedLibrary, AMissingLibraryOrFunctionIsReportedByName) {
  std::string why;
  SharedLibrary missing;
  EXPECT_FALSE(missing.Open("libqex-no-such-library.so.1", 0, why));
  EXPECT_NE(why.find("libqex-no-such-library.so.1"), std::string::npos) << why;

  // Kept mapped, as the toolkit keeps a client library: unmapping one whose
  // thread-local storage the leak checker walks at exit crashes the checker.
  SharedLibrary libpq;
  ASSERT_TRUE(libpq.Open("libpq.so.5", KeepMappedFlag(), why)) << why;
  decltype(&PQstatus) status = nullptr;
  EXPECT_TRUE(libpq.Bind(status, "PQstatus", why)) << why;
  EXPECT_NE(status, nullptr);
  EXPECT_FALSE(libpq.Bind(status, "PQnoSuchFunction", why));
  EXPECT_EQ(status, nullptr);
  EXPECT_NE(why.find("PQnoSuchFunction"), std::string::npos) << why;
}

}  // namespace
}  // namespace qex
