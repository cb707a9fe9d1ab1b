// The feed as the map runs it: the built-in lists, and a field that is not a number reported
// once in the log with its list, record and field while the read keeps the lists' rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "location_rig.h"

namespace tg::loctest {
namespace {

TEST(EnvironmentList, BuiltInGivesThirteenObjectsInOrder) {
  const EnviPointList list = readEnviPointList(LoadDataLocation::kBuiltinEnvi);
  EXPECT_EQ(list.fields.size(), 39u);
  const std::vector<std::string> kinds{"tree03", "tree01", "tree02", "tree01", "tree02",
                                       "tree03", "tree01", "tree02", "tree03", "tree01",
                                       "tree02", "tree03", "tree01"};
  EXPECT_EQ(list.kinds, kinds);
  ASSERT_EQ(list.latitudes.size(), 13u);
  ASSERT_EQ(list.longitudes.size(), 13u);
  EXPECT_EQ(list.latitudes[12], 14.0907497406006f);
  EXPECT_EQ(list.longitudes[12], 99.3078231811523f);
  EXPECT_FALSE(list.bad);
}

TEST(Feed, ABadNumberIsLoggedOnceWithItsRecordAndTheLaterPinsAreNotRead) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t pins;
    std::string logged;
  };
  const Case cases[] = {
      {"a longitude with a comma",
       "14.09;99.30;Gate;14.091;99.305;0.05;Wat_Khao_Noi;14.1;99,3031;0.05;Cave;14.2;99.4;0.02", 1,
       R"(main.txt: record 1 (Wat_Khao_Noi): longitude "99,3031" is not a number)"},
      {"an error page", "<!doctype html>;404", 0,
       R"(main.txt: list origin: latitude "<!doctype html>" is not a number)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MapSetup setup;
    setup.mainText = c.text;
    MapRig rig(setup);
    rig.seconds(1.0);
    EXPECT_EQ(rig.feed().pinCount(), c.pins);
    EXPECT_EQ(rig.logged(lineIs(c.logged)), 1);
  }
}

}  // namespace
}  // namespace tg::loctest
