// The point lists: splitting, numbers, the list origin, records and the end of the text.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "location/load_data_location.h"

namespace tg {
namespace {

// Feeds literal texts to the location parser and compares the resulting lists with values written
// out by hand. A pin text goes through takeMainText, which reads the two origin numbers, and then
// through fillPins, which deals the remaining fields out to the name, latitude, longitude and
// distance lists; fillPins is called only once the origin has parsed. An environment text needs
// the single call takeEnviText. A text that breaks off inside a record leaves lists of different
// lengths, and much of what is checked here is where filling stops. The closing tests cover
// TextList, the container that splits a text into fields and shares them between copies.
struct MainCase {
  const char* what;
  std::string text;
  bool originParsed;
  std::vector<std::string> names;
  // The three lists may differ in length, because a record is stored field by field. In
  // "A;1;x;0.1" the name and the 1 are kept before x is rejected, which leaves one latitude and no
  // longitude or distance.
  std::vector<float> lat, lon, dis;
};

const std::string kMain(LoadDataLocation::kBuiltinMain);

class MainList : public testing::TestWithParam<MainCase> {};

TEST_P(MainList, FillsThePinListsAsTheTextSays) {
  const MainCase& c = GetParam();
  LoadDataLocation feed;
  const bool origin = feed.takeMainText(c.text);
  ASSERT_EQ(origin, c.originParsed);
  // After a failed origin the lists are compared as they stand, so those cases expect them empty.
  if (origin) feed.fillPins();
  EXPECT_EQ(feed.nameMainpiont, c.names);
  EXPECT_EQ(feed.latPin, c.lat);
  EXPECT_EQ(feed.lonPin, c.lon);
  EXPECT_EQ(feed.disPin, c.dis);
  // The shortest number list decides, and names do not count. The record cut short after 14.5
  // gives 4 latitudes but 3 longitudes and 3 distances, hence 3 pins.
  EXPECT_EQ(feed.pinCount(), std::min({c.lat.size(), c.lon.size(), c.dis.size()}));
}

const std::vector<std::string> kNames{"OC_Pumpkin_Hat", "OC_Corn_Hat", "OC_Flower_Hat"};
// These are compared for exact equality, so the parser has to round each decimal text to the same
// float as the compiler rounds the literal.
const std::vector<float> kLat{14.0911884307861f, 14.0904655456543f, 14.0903873443604f};
const std::vector<float> kLon{99.3058776855469f, 99.3074798583984f, 99.3056869506836f};
const std::vector<float> kDis{0.05f, 0.015f, 0.02f};

INSTANTIATE_TEST_SUITE_P(
    Cases, MainList,
    testing::Values(
        MainCase{"built-in", kMain, true, kNames, kLat, kLon, kDis},
        MainCase{"trailing separator", kMain + ";", true, kNames, kLat, kLon, kDis},
        MainCase{"two trailing separators", kMain + ";;", true, kNames, kLat, kLon, kDis},
        MainCase{"origin only", "14.090878;99.304575", true, {}, {}, {}, {}},
        MainCase{"origin and separator", "14.090878;99.304575;", true, {}, {}, {}, {}},
        MainCase{"record cut short",
                 kMain + ";OC_Extra;14.5",
                 true,
                 {"OC_Pumpkin_Hat", "OC_Corn_Hat", "OC_Flower_Hat", "OC_Extra"},
                 {kLat[0], kLat[1], kLat[2], 14.5f},
                 kLon,
                 kDis},
        MainCase{"not a number in a record", "14;99;A;1;x;0.1;B;2;3;0.1", true, {"A"}, {1}, {}, {}},
        MainCase{"not a number in the origin", "<html>;99;A;1;2;0.1", false, {}, {}, {}, {}},
        MainCase{"empty body", "", false, {}, {}, {}, {}},
        MainCase{"white space and signs",
                 "14;99; A ; +14.5 ;\n-99.25\t; 5e-2 ",
                 true,
                 {" A "},
                 {14.5f},
                 {-99.25f},
                 {0.05f}}),
    [](const testing::TestParamInfo<MainCase>& info) {
      // Test names may hold only letters, digits and underscores and must be unique, so "built-in"
      // becomes built_in. Two descriptions that differ only in punctuation would collide.
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(MainList, BuiltInOriginAndEqualRadiusTexts) {
  LoadDataLocation feed;
  ASSERT_TRUE(feed.takeMainText(kMain));
  EXPECT_EQ(feed.latLo, 14.090878f);
  EXPECT_EQ(feed.lonLo, 99.304575f);
  EXPECT_EQ(LoadDataLocation::parseNumber("0.020"), LoadDataLocation::parseNumber("0.02"));
}

TEST(MainList, OriginFailureLeavesWhatCameBefore) {
  LoadDataLocation feed;
  EXPECT_FALSE(feed.takeMainText("14.5;east;A;1;2;3"));
  // The latitude is stored before the longitude is looked at, so 14.5 survives the failure at
  // "east", while lonLo keeps its initial 0 and no record fields are kept.
  EXPECT_EQ(feed.latLo, 14.5f);
  EXPECT_EQ(feed.lonLo, 0.0f);
  EXPECT_TRUE(feed.loMain.empty());
}

// Rejected text gives an empty optional, which keeps it apart from a real 0. On a tie the even
// neighbour wins: 16777217 goes down to 16777216, and 16777219 goes up to 16777220.
TEST(Numbers, AcceptOnlyPlainDecimals) {
  struct Case {
    const char* text;
    std::optional<float> value;
  } cases[] = {{"14.090878", 14.090878f},
               {" 7 ", 7.0f},
               {"+0.5", 0.5f},
               {"-.5", -0.5f},
               {"5.", 5.0f},
               {"1E2", 100.0f},
               {"", std::nullopt},
               {" ", std::nullopt},
               {"inf", std::nullopt},
               {"nan", std::nullopt},
               {"0x10", std::nullopt},
               {"--1", std::nullopt},
               {"+-1", std::nullopt},
               {"1.2.3", std::nullopt},
               {"1,5", std::nullopt},
               // Beyond the float range: still numbers, at the nearest float.
               {"1e999", FLT_MAX},
               {"3.4028236e38", FLT_MAX},
               {"-1e400", -FLT_MAX},
               {"1e-50", 0.0f},
               {"-1e-50", -0.0f},
               {"1e-40", 1e-40f},
               // Plain fields with many digits and halfway cases agree with the standard
               // conversion (16777217 lies exactly between two floats).
               {"16777217", 16777216.0f},
               {"16777219", 16777220.0f},
               {"14.0911884307861", 14.0911884307861f},
               {"99.3058776855469", 99.3058776855469f},
               {"0.000000000000000001", 1e-18f},
               {"12abc", std::nullopt}};
  // Equality treats 0 and -0 as the same value, so the underflow cases settle the magnitude and
  // not the sign.
  for (const auto& c : cases)
    EXPECT_EQ(LoadDataLocation::parseNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(MainList, NumbersBeyondTheFloatRangeKeepLaterPins) {
  LoadDataLocation feed;
  // 1e-50 becomes 0 and 3.4028236e38 becomes FLT_MAX. If either were rejected, filling would stop
  // inside record A and pin B would be lost.
  ASSERT_TRUE(feed.takeMainText("14;99;A;1e-50;3.4028236e38;1;B;2;3;0.05"));
  feed.fillPins();
  EXPECT_EQ(feed.nameMainpiont, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(feed.latPin, (std::vector<float>{0.0f, 2.0f}));
  EXPECT_EQ(feed.lonPin, (std::vector<float>{FLT_MAX, 3.0f}));
}

TEST(EnvironmentList, BuiltInGivesThirteenObjectsInOrder) {
  LoadDataLocation feed;
  feed.takeEnviText(LoadDataLocation::kBuiltinEnvi);
  // Environment records have three fields, name, latitude and longitude, with no origin in front:
  // 13 objects make 39 fields.
  EXPECT_EQ(feed.enviString.size(), 39u);
  const std::vector<std::string> kinds{"tree03", "tree01", "tree02", "tree01", "tree02",
                                       "tree03", "tree01", "tree02", "tree03", "tree01",
                                       "tree02", "tree03", "tree01"};
  EXPECT_EQ(feed.namePrefab, kinds);
  ASSERT_EQ(feed.latPrefab.size(), 13u);
  ASSERT_EQ(feed.lonPrefab.size(), 13u);
  EXPECT_EQ(feed.latPrefab[12], 14.0907497406006f);
  EXPECT_EQ(feed.lonPrefab[12], 99.3078231811523f);
}

TEST(EnvironmentList, StopsAtTheFirstFieldThatIsNotANumber) {
  LoadDataLocation feed;
  feed.takeEnviText("tree01;14.1;99.3;tree02;oops;99.4;tree03;14.2;99.5");
  // The name is stored before its latitude is parsed, so tree02 stays without coordinates and
  // tree03 is not reached.
  EXPECT_EQ(feed.namePrefab, (std::vector<std::string>{"tree01", "tree02"}));
  EXPECT_EQ(feed.latPrefab, std::vector<float>{14.1f});
  EXPECT_EQ(feed.lonPrefab, std::vector<float>{99.3f});
}

}  // namespace
}  // namespace tg

namespace tg {
namespace {

std::vector<std::string> fields(const TextList& l) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < l.size(); ++i) out.emplace_back(l[i]);
  return out;
}

// A text with n separators has n + 1 fields, so even the empty text yields one empty field. The
// longer texts put separators at indexes 15, 32 and 31, on either side of multiples of 16, where a
// scan working in blocks could lose or double a field.
TEST(TextList, SplitKeepsEveryFieldAcrossBlockBoundaries) {
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {"", {""}},
      {";", {"", ""}},
      {"a;;b;", {"a", "", "b", ""}},
      {"0123456789abcde;0123456789abcdef;x", {"0123456789abcde", "0123456789abcdef", "x"}},
      {std::string(31, 'q') + ";" + std::string(40, ';'), {}},
  };
  // After the 31 letters come 1 + 40 separators, so there are 42 fields, all empty but the first.
  cases[4].fields.assign(42, "");
  cases[4].fields[0] = std::string(31, 'q');
  for (const auto& c : cases) EXPECT_EQ(fields(TextList::split(c.text, ';')), c.fields) << c.text;
}

TEST(TextList, TailSharesAndPushCopiesOnlyWhatItHolds) {
  const TextList all = TextList::split("lat;lon;A;1;2", ';');
  TextList tail = all.tail(2);
  tail.pop_back();
  EXPECT_EQ(fields(tail), (std::vector<std::string>{"A", "1"}));
  // The tail shares its fields with the full list, where "2" still stands behind "1". The push
  // must not write over it, which the comparison of the full list below confirms.
  tail.push_back("9");
  EXPECT_EQ(fields(tail), (std::vector<std::string>{"A", "1", "9"}));
  EXPECT_EQ(fields(all), (std::vector<std::string>{"lat", "lon", "A", "1", "2"}));
  // Asking for a tail beyond the 5 fields gives an empty list.
  EXPECT_TRUE(all.tail(9).empty());
}

}  // namespace
}  // namespace tg
