#include <gtest/gtest.h>

#include "formats/percent_coding.h"
#include "formats/point_list.h"

namespace tg {
namespace {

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
  for (const std::string& s : {std::string("ประตู & Gate;"), std::string("\x00\x7f\xff", 3)})
    EXPECT_EQ(percentDecode(percentEncode(s)), s);
}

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
  EXPECT_EQ(objects->points[1].name, "");
  EXPECT_EQ(writePointList(*objects), "tree03;14.09;99.3;;1;2");
}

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
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
  }
}

}  // namespace
}  // namespace tg
