// The point lists: the strict reading and the writing of whole lists, percent-coding, and the
// feed's reading (splitting, numbers, the list origin, records and the end of the text, and the
// report of a field that is not a number).

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "formats/percent_coding.h"
#include "formats/point_list.h"

namespace tg {
namespace {

// Refusal is an empty optional rather than a partial text, so a broken escape anywhere loses the
// whole input: "100%" and "%4" end before two hex digits, and "%G0" has a digit that is not hex. A
// plus sign stays a plus and is not read as a space. The "%00x" case gives its length, 2, because
// a string built from the bare literal would stop at the zero byte.
TEST(PercentDecode, UndoesTheEncodingAndRefusesBrokenEscapes) {
  const struct {
    const char* in;
    std::optional<std::string> out;
  } cases[] = {
      {"", ""},
      {"Gate%20A", "Gate A"},
      {"a%26b%3Bc%3db", "a&b;c=b"},
      {"a+b", "a+b"},
      {"%E0%B8%9B%E0%B8%A3", "ปร"},
      {"%00x", std::string("\0x", 2)},
      {"100%", std::nullopt},
      {"%4", std::nullopt},
      {"%G0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(percentDecode(c.in), c.out) << c.in;
  // Separators, Thai letters and raw bytes must survive the round trip. The second string carries
  // its length since it begins with a zero byte.
  for (const std::string& s : {std::string("ประตู & Gate;"), std::string("\x00\x7f\xff", 3)})
    EXPECT_EQ(percentDecode(percentEncode(s)), s);
}

// Writing gives a normal form, not the text that was read: blanks around numbers go, "0.020"
// becomes "0.02", and the empty fields at the end disappear. A pin list is an origin of two fields
// and then records of four; an object list has no origin and records of three.
TEST(PointList, ReadsAndWritesWholeLists) {
  std::string problem;
  const auto pins = parsePointList(
      "14.090878;99.304575;OC_Pumpkin_Hat;14.0911884307861;99.3058776855469;0.05;"
      "ประตู;14.1; 99.3 ;0.020;;",
      PointListForm::Pins, problem);
  ASSERT_TRUE(pins) << problem;
  EXPECT_DOUBLE_EQ(pins->originLat, 14.090878);
  ASSERT_EQ(pins->points.size(), 2u);
  EXPECT_EQ(pins->points[1], (ListedPoint{"ประตู", 14.1, 99.3, 0.02}));
  EXPECT_EQ(writePointList(*pins),
            "14.090878;99.304575;OC_Pumpkin_Hat;14.0911884307861;99.3058776855469;0.05;"
            "ประตู;14.1;99.3;0.02");
  const auto objects = parsePointList("tree03;14.09;99.30;;1;2", PointListForm::Objects, problem);
  ASSERT_TRUE(objects) << problem;
  ASSERT_EQ(objects->points.size(), 2u);
  // Only empty fields at the end are dropped. Here the empty field stands where the second
  // record's name belongs, so it is kept, and writing it back gives ";;" again.
  EXPECT_EQ(objects->points[1].name, "");
  EXPECT_EQ(writePointList(*objects), "tree03;14.09;99.3;;1;2");
}

// Fields are counted from 1 and the origin counts too, so in "14;99;A;1;2" the first record begins
// at field 3. The strict reader gives back no list at all for one wrong field, unlike the feed's
// reader, which keeps what came before it.
TEST(PointList, NamesTheFieldThatIsWrong) {
  const struct {
    const char* text;
    PointListForm form;
    const char* problem;
  } cases[] = {
      {"", PointListForm::Pins, "the list origin (two numbers) is missing"},
      {"14;east;A;1;2;3", PointListForm::Pins, "field 2 is not a number: \"east\""},
      {"14;99;A;1;2", PointListForm::Pins, "the last record (from field 3) is cut short"},
      {"14;99;A;1;2;inf", PointListForm::Pins, "field 6 is not a number"},
      {"tree;1", PointListForm::Objects, "the last record (from field 1) is cut short"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(parsePointList(c.text, c.form, problem)) << c.text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and a case may leave out the end of the message.
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
  }
}

}  // namespace
}  // namespace tg

namespace tg {
namespace {

// The expected columns are separate because they may differ in length: a record that breaks off
// has filled some of them and not the others.
struct MainCase {
  const char* what;
  std::string text;
  bool originParsed;
  std::vector<std::string> names;
  std::vector<float> lat, lon, dis;
};

// The built-in main list of the feed.
const std::string kMain =
    "14.090878;99.304575;OC_Pumpkin_Hat;14.0911884307861;99.3058776855469;0.05;OC_Corn_Hat;"
    "14.0904655456543;99.3074798583984;0.015;OC_Flower_Hat;14.0903873443604;99.3056869506836;"
    "0.020";

class MainList : public testing::TestWithParam<MainCase> {};

// One body serves all the cases below. Each column is compared by itself, so a reader that dropped
// or shifted a single value would show in that column.
TEST_P(MainList, FillsThePinListsAsTheTextSays) {
  const MainCase& c = GetParam();
  const MainPointList list = readMainPointList(c.text);
  ASSERT_EQ(list.originRead, c.originParsed);
  EXPECT_EQ(list.names, c.names);
  EXPECT_EQ(list.latitudes, c.lat);
  EXPECT_EQ(list.longitudes, c.lon);
  EXPECT_EQ(list.radii, c.dis);
  // A pin needs all three numbers, so the shortest column sets the count. With "OC_Extra;14.5" cut
  // short there are four names and four latitudes but three longitudes and radii, hence three
  // pins.
  EXPECT_EQ(list.pins(), std::min({c.lat.size(), c.lon.size(), c.dis.size()}));
}

// What the built-in list must give, column by column. These are defined after kMain and before the
// suite because the cases copy them while static objects are being set up, which within one file
// runs from top to bottom.
const std::vector<std::string> kNames{"OC_Pumpkin_Hat", "OC_Corn_Hat", "OC_Flower_Hat"};
const std::vector<float> kLat{14.0911884307861f, 14.0904655456543f, 14.0903873443604f};
const std::vector<float> kLon{99.3058776855469f, 99.3074798583984f, 99.3056869506836f};
const std::vector<float> kDis{0.05f, 0.015f, 0.02f};

// Empty fields at the end are harmless, but a field that is not a number ends the reading: after
// "x" in the longitude of A, record B is never reached, though A keeps its name and its latitude.
// A bad origin leaves all the columns empty. Names keep their blanks (" A ") where numbers lose
// theirs.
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
      // GoogleTest takes only letters, digits and underscores in a case name, so "built-in"
      // becomes "built_in". Two descriptions that differ only in punctuation would collide, as
      // names within a suite must be unique.
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

// Three records of four fields after the two of the origin make 14 fields, 12 of them after the
// origin. The text of a number does not matter, only its value, so "0.020" and "0.02" compare
// equal.
TEST(MainList, BuiltInOriginAndEqualRadiusTexts) {
  const MainPointList list = readMainPointList(kMain);
  EXPECT_EQ(list.latLo, 14.090878f);
  EXPECT_EQ(list.lonLo, 99.304575f);
  EXPECT_EQ(list.fields.size(), 14u);
  EXPECT_EQ(list.afterOrigin.size(), 12u);
  EXPECT_EQ(parsePointNumber("0.020"), parsePointNumber("0.02"));
}

// The two origin numbers are read in order and stored one at a time, so the latitude stays set
// when the longitude fails. Code using the origin has to look at originRead and not at latLo
// alone.
TEST(MainList, OriginFailureLeavesWhatCameBefore) {
  const MainPointList list = readMainPointList("14.5;east;A;1;2;3");
  EXPECT_FALSE(list.originRead);
  EXPECT_EQ(list.latLo, 14.5f);
  EXPECT_FALSE(list.lonLo);
  EXPECT_TRUE(list.afterOrigin.empty());
}

// The text splits into eight fields, six of them after the origin: A, x and four empty ones. A and
// x are each read and each takes one empty field off the end, which leaves 6 - 2 = 4 in the list.
// The field that fails counts as read.
TEST(MainList, EmptyFieldsAtTheEndGoOnePerFieldRead) {
  // Two fields read before the end: only two of the four empty fields go.
  const MainPointList list = readMainPointList("14;99;A;x;;;;");
  EXPECT_EQ(list.afterOrigin.size(), 6u);
  EXPECT_EQ(list.read.size(), 4u);
  EXPECT_EQ(list.names, std::vector<std::string>{"A"});
  ASSERT_TRUE(list.bad);
  EXPECT_EQ(list.bad->field, "latitude");
}

// The report is compared whole, since a person has to find the field from it. Records are counted
// from 0, so Wat_Khao_Noi, the second one, is record 1. A line break in the field is written as a
// backslash and an n, which keeps the report on one line.
TEST(BadNumbers, NameTheRecordAndTheField) {
  struct Case {
    const char* what;
    std::string text;
    bool main;
    std::string report;
  };
  // Longer than the 48 bytes a report quotes, so both the name and the field are cut and end in
  // three dots.
  const std::string longName(60, 'n');
  const Case cases[] = {
      {"a longitude with a comma", "14;99;A;1;2;0.1;Wat_Khao_Noi;14.1;99,3031;0.05", true,
       R"(mainpoint.txt: record 1 (Wat_Khao_Noi): longitude "99,3031" is not a number)"},
      {"a radius", "14;99;A;1;2;0.1;B;2;3;50 m;C;1;2;3", true,
       R"(mainpoint.txt: record 1 (B): radius "50 m" is not a number)"},
      {"the origin", "<html>\n<body>;99;A;1;2;0.1", true,
       R"(mainpoint.txt: list origin: latitude "<html>\n<body>" is not a number)"},
      {"an empty body", "", true, R"(mainpoint.txt: list origin: latitude "" is not a number)"},
      {"a long name and field", "14;99;" + longName + ";" + longName + ";2;0.1", true,
       "mainpoint.txt: record 0 (" + longName.substr(0, 48) + "...): latitude \"" +
           longName.substr(0, 48) + "...\" is not a number"},
      {"an environment object", "tree01;14.1;99.3;tree02;oops;99.4;tree03;14.2;99.5", false,
       R"(mainpoint.txt: record 1 (tree02): latitude "oops" is not a number)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both readers report a bad field in the same type, so one check serves both. The environment
    // list has no origin, and its record 0 begins at the first field.
    const auto bad = c.main ? readMainPointList(c.text).bad : readEnviPointList(c.text).bad;
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->describe("mainpoint.txt"), c.report);
  }
  // The counterpart to the cases above: a sound list must carry no report.
  EXPECT_FALSE(readMainPointList(kMain).bad);
}

// A plain cut at 48 bytes would keep the first byte of the letter and make the report invalid
// UTF-8. The whole letter goes instead, leaving 47 bytes before the dots.
TEST(BadNumbers, AShortenedTextKeepsWholeCharacters) {
  // 47 bytes, then a three-byte Thai letter across the cut.
  const std::string name = std::string(47, 'a') + "\xe0\xb8\x81" + "rest";
  const auto bad = readMainPointList("14;99;" + name + ";x;1;1").bad;
  ASSERT_TRUE(bad);
  EXPECT_NE(bad->describe("l").find("(" + std::string(47, 'a') + "...)"), std::string::npos);
}

// Ties the strict writer to the feed's reader. The points are chosen to strain that: a name with a
// line break, a negative latitude, a number as small as 1e-7, and a last record with an empty name
// and zeros, whose fields must not be taken for empty ones at the end.
TEST(PointList, TheFeedReadsWhatIsWritten) {
  PointList list;
  list.originLat = 14.090878;
  list.originLon = 99.304575;
  list.points = {{"Gate", 14.0911884307861, 99.3058776855469, 0.05},
                 {"ศาลเจ้า\nแม่", -14.5, 1e-7, 0.02},
                 {"", 0, 0, 0}};
  const MainPointList main = readMainPointList(writePointList(list));
  EXPECT_FALSE(main.bad);
  // Stops the test here on a wrong count, as the loop below indexes the columns by the written
  // points.
  ASSERT_EQ(main.pins(), list.points.size());
  EXPECT_EQ(main.latLo, static_cast<float>(list.originLat));
  // The list holds doubles and the feed floats, so the written values are narrowed before they are
  // compared.
  for (std::size_t i = 0; i < list.points.size(); ++i) {
    EXPECT_EQ(main.names[i], list.points[i].name);
    EXPECT_EQ(main.latitudes[i], static_cast<float>(list.points[i].lat));
    EXPECT_EQ(main.longitudes[i], static_cast<float>(list.points[i].lon));
    EXPECT_EQ(main.radii[i], static_cast<float>(list.points[i].radius));
  }
}

// A decimal comma, hex, "inf", "nan" and doubled signs are refused, while a number too large for a
// float is held at the largest one. 16777217 lies halfway between 16777216 and 16777218 and goes
// to the even neighbour, 16777216; by the same rule 16777219 goes up to 16777220.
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
  for (const auto& c : cases) EXPECT_EQ(parsePointNumber(c.text), c.value) << '"' << c.text << '"';
}

// Were such a number refused, reading would stop at record A and pin B would be lost. The values
// are brought to the nearest float, 0 and FLT_MAX, and the reading goes on.
TEST(MainList, NumbersBeyondTheFloatRangeKeepLaterPins) {
  const MainPointList list = readMainPointList("14;99;A;1e-50;3.4028236e38;1;B;2;3;0.05");
  EXPECT_EQ(list.names, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(list.latitudes, (std::vector<float>{0.0f, 2.0f}));
  EXPECT_EQ(list.longitudes, (std::vector<float>{FLT_MAX, 3.0f}));
}

// The kind is stored before its latitude is read, so tree02 stays in kinds with no coordinates:
// two kinds, but one latitude and one longitude. A loop over kinds must not index the other
// columns unchecked. The text is split before any number is read, so all nine fields are there.
TEST(EnvironmentList, StopsAtTheFirstFieldThatIsNotANumber) {
  const EnviPointList list =
      readEnviPointList("tree01;14.1;99.3;tree02;oops;99.4;tree03;14.2;99.5");
  EXPECT_EQ(list.kinds, (std::vector<std::string>{"tree01", "tree02"}));
  EXPECT_EQ(list.latitudes, std::vector<float>{14.1f});
  EXPECT_EQ(list.longitudes, std::vector<float>{99.3f});
  EXPECT_EQ(list.fields.size(), 9u);
}

}  // namespace
}  // namespace tg

namespace tg {
namespace {

// Copies the fields out through size and indexing, so that a list can be compared with a plain
// vector.
std::vector<std::string> fields(const TextList& l) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < l.size(); ++i) out.emplace_back(l[i]);
  return out;
}

// There is one field more than there are separators, so an empty text still has one empty field.
// In the fourth case the separators lie at offsets 15 and 32, the last byte of one 16-byte stretch
// and the first of another; in the fifth they run from offset 31 to 71.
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
  // One separator after the q's and forty more make 41, hence 42 fields, all empty but the first.
  cases[4].fields.assign(42, "");
  cases[4].fields[0] = std::string(31, 'q');
  for (const auto& c : cases) EXPECT_EQ(fields(TextList::split(c.text, ';')), c.fields) << c.text;
}

// A tail and the list it came from must not disturb each other. The tail drops "2" and puts "9" in
// its place, yet the full list still ends in "2".
TEST(TextList, TailSharesAndPushCopiesOnlyWhatItHolds) {
  const TextList all = TextList::split("lat;lon;A;1;2", ';');
  TextList tail = all.tail(2);
  tail.pop_back();
  EXPECT_EQ(fields(tail), (std::vector<std::string>{"A", "1"}));
  tail.push_back("9");
  EXPECT_EQ(fields(tail), (std::vector<std::string>{"A", "1", "9"}));
  EXPECT_EQ(fields(all), (std::vector<std::string>{"lat", "lon", "A", "1", "2"}));
  // A start past the end gives an empty list and is not an error.
  EXPECT_TRUE(all.tail(9).empty());
}

}  // namespace
}  // namespace tg
