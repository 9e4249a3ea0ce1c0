// libmariadb loaded at run time: the library and every function the
// sessions call.
#include "mover/mariadb/libmariadb_library.h"

#include <gtest/gtest.h>

#include <string>

namespace qex {
namespace {

TEST(LibmariadbLibrary, LoadsOnceWithEveryFunction) {
  std::string why;
  ASSERT_TRUE(LoadLibmariadb(why)) << why;
  EXPECT_EQ(why, "");
  ASSERT_TRUE(LoadLibmariadb(why)) << why;
  const LibmariadbFunctions& m = Libmariadb();
#define QEX_EXPECT_BOUND(name) EXPECT_NE(m.name, nullptr) << #name;
  QEX_LIBMARIADB_FUNCTIONS(QEX_EXPECT_BOUND)
#undef QEX_EXPECT_BOUND
  // The functions work without a server.
  MYSQL* connection = m.mysql_init(nullptr);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(m.mysql_errno(connection), 0u);
  m.mysql_close(connection);
}

}  // namespace
}  // namespace qex
