/*
 * Exercises the settings readers on real files in a temporary directory. One test follows settings
 * from the file to the command line, which wins where both name a value, and checks the database
 * derived from the province folder. The other feeds bad input and pins the text, order and line
 * numbers of the reported problems.
 */
#include <gtest/gtest.h>

#include "server_config.h"
#include "temp_dir.h"

namespace tg::servertest {
namespace {

using namespace server;
using testsupport::TempDir;

TEST(ServerConfig, ReadsTheFileThenTheCommandLineOverIt) {
  TempDir dir("tg-config");
  dir.write("server.conf",
            "# the province's server\n"
            "address = 0.0.0.0\n"
            "port = 8090   # behind the proxy\n"
            "database = postgresql:///tour?host=/run/postgresql\n"
            "province = /srv/province\n"
            "resend_window_hours = 2\n"
            "secure_cookies = true\n");
  const std::string file = (dir.path / "server.conf").string();
  // argv holds only the c_str() pointer, so the string must stay alive. Port 9000 here replaces
  // the file's 8090.
  const char* argv[] = {"tourguide-server", "--config", file.c_str(), "--port", "9000"};
  std::vector<std::string> problems;
  const auto cl = parseCommandLine(5, const_cast<char**>(argv), problems);
  ASSERT_TRUE(cl) << problems.front();
  EXPECT_EQ(cl->settings.address, "0.0.0.0");
  EXPECT_EQ(cl->settings.port, 9000);
  EXPECT_EQ(cl->settings.database, "postgresql:///tour?host=/run/postgresql");
  EXPECT_EQ(cl->settings.province, "/srv/province");
  // Two hours in the file become 2 * 3600 = 7200 seconds.
  EXPECT_EQ(cl->settings.resendWindow, 7200);
  EXPECT_TRUE(cl->settings.secureCookies);
  // Without a database the store is a file of the pack.
  ServerSettings plain;
  plain.province = "/srv/p";
  EXPECT_EQ(plain.databaseOrDefault(), "/srv/p/server.sqlite");
}

TEST(ServerConfig, NamesTheFileAndLineOfEveryProblem) {
  TempDir dir("tg-config");
  dir.write("bad.conf", "port = 80000\nthreads\ncolour = blue\nsecure_cookies = yes\n");
  ServerSettings s;
  std::vector<std::string> problems;
  EXPECT_FALSE(readConfigFile(dir.path / "bad.conf", s, problems));
  const std::string f = (dir.path / "bad.conf").string();
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0], f + ":1: port: expected a whole number from 0 to 65535");
  EXPECT_EQ(problems[1], f + ":2: expected key = value");
  // rfind at position 0 is a prefix test, leaving the rest of the message free.
  EXPECT_EQ(problems[2].rfind(f + ":3: colour: unknown setting", 0), 0u);
  EXPECT_EQ(problems[3], f + ":4: secure_cookies: expected true or false");
  const char* argv[] = {"tourguide-server", "--port"};
  // Emptied so that front() below is this call's problem, not the file's first.
  problems.clear();
  EXPECT_FALSE(parseCommandLine(2, const_cast<char**>(argv), problems));
  EXPECT_EQ(problems.front(), "--port needs a value");
}

}  // namespace
}  // namespace tg::servertest
