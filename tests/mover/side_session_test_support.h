// The tests of a client library's session beside an ODBC connection (libpq,
// libmariadb): completed connection strings that fail to connect or reach
// another database give no session, and no reason shows the password.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/odbc/db_connection.h"

namespace qex::test {

// A password that no test server takes, to look for in the reasons.
inline constexpr const char* kWrongPassword = "Wrong-Secret-42";

struct RefusedSession {
  std::string completed;  // the connection string the session is opened with
  const char* reason;     // a part of the reason it gives
};

template <class Session>
void ExpectNoSession(DBConnection& odbc, const std::vector<RefusedSession>& cases) {
  for (const RefusedSession& c : cases) {
    Session session;
    std::string why;
    EXPECT_FALSE(session.Open(c.completed, odbc, 0, why));
    EXPECT_FALSE(session.open());
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(why.find(kWrongPassword), std::string::npos) << why;
  }
}

}  // namespace qex::test
